#pragma once
// Process-wide caches and the saved title that the measuring, icon and title commands share.
// GUI thread only; none of them takes a lock.
#include "config/hash_tables.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace rg_Velmora_MingLingJi {

// The text-size cache: font description -> slot; slot i of both lists maps a text's cache key to
// its width / height in that font. Both lists always have the same length.
extern rg_VelmoraMingLingJi_ChangYongJiChengLei::OrderedTable<QString, qint32> rg_TextSizeFontIndex;
extern std::vector<rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao> rg_TextWidthTables;
extern std::vector<rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao> rg_TextHeightTables;
// The sample whose height gives a font's line height: a CJK ideograph, "a", "A", a second one.
extern const QString rg_TextHeightSample;

// The main window's caption before the first title hint.
extern QString rg_SavedMainTitle;

// The icon render cache file's content, loaded on first use, grown by new renders.
extern QByteArray rg_SvgIconCacheBlob;

}  // namespace rg_Velmora_MingLingJi
