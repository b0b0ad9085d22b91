/*
 * Holds the single definitions of the clock map and its mutex.
 */
#include "config/clock_registry.h"

namespace rg_Velmora_MingLingJi {

rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoBianZhengShuHaXiBiao rg_ClockMap;
std::mutex rg_ClockLock;

}  // namespace rg_Velmora_MingLingJi
