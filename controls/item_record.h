#pragma once
// One entry of the combo box's item list: a text and four integers.
#include <QString>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraXiangMu {
public:
    QString rg_ItemText;
    qint32 rg_ItemValue = 0;  // the colour in the combo box's colour mode
    qint32 rg_ItemIcon = 0;   // index in the combo box's image group, -1 none
    qint32 rg_ItemExtra = 0;
    qint32 rg_ItemState = 0;  // 0 normal; 1 greyed; 2 or more the text colour (both unchoosable)

    // The texts compare exactly, letter case included.
    bool operator==(const rg_VelmoraXiangMu&) const = default;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
