#pragma once
// The code-page table: code page number, charset name and description of every code page the
// program names, one per line. Kept as one text because lookups search it for "\r\n" + number + ",".
#include <QStringView>

namespace rg_Velmora_MingLingJi {

// Starts with CR LF; every line "number,name,description" ends with CR LF.
extern const QStringView rg_CodePageTable;

}  // namespace rg_Velmora_MingLingJi
