#include "config/ui_caches.h"

namespace rg_Velmora_MingLingJi {

// Built in this order before the application object, destroyed in reverse after it.
std::vector<rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao> rg_TextWidthTables;
std::vector<rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao> rg_TextHeightTables;
rg_VelmoraMingLingJi_ChangYongJiChengLei::OrderedTable<QString, qint32> rg_TextSizeFontIndex;
const QString rg_TextHeightSample = QStringLiteral("字aA样");
QString rg_SavedMainTitle;
QByteArray rg_SvgIconCacheBlob;

}  // namespace rg_Velmora_MingLingJi
