/*
 * Defines the table in which pickers keep finished field pictures.
 */
#include "pickers/color_field_cache.h"

namespace rg_Velmora_MingLingJi {

rg_VelmoraMingLingJi_ChangYongJiChengLei::OrderedTable<qint32, QImage> rg_ColorFieldCache;

}  // namespace rg_Velmora_MingLingJi
