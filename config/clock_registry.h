#pragma once
// The process-wide clock registry: the id of every running clock's timer, mapped to the clock
// that owns it. Changed only under rg_ClockLock; the clocks themselves live on the GUI thread.
#include "config/hash_tables.h"

#include <mutex>

namespace rg_Velmora_MingLingJi {

// Timer id -> address of the rg_VelmoraShiZhongLei that runs it.
extern rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoBianZhengShuHaXiBiao rg_ClockMap;
extern std::mutex rg_ClockLock;

}  // namespace rg_Velmora_MingLingJi
