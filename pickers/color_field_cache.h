#pragma once
// The colour picker's field pictures, one per picker window size, shared by every picker of the
// run: a picker that opens at a known size shows its field without drawing 900 cells. Empty at
// start; an entry goes when the picture no longer fits (another saturation). GUI thread only.
#include "config/hash_tables.h"

#include <QImage>

namespace rg_Velmora_MingLingJi {

// Key: the picker window's outer width in the low 16 bits and its height in the high 16 bits.
extern rg_VelmoraMingLingJi_ChangYongJiChengLei::OrderedTable<qint32, QImage> rg_ColorFieldCache;

}  // namespace rg_Velmora_MingLingJi
