#include "controls/check_box.h"

#include "platform/ui/colors.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

rg_VelmoraXuanZhongKuang1::rg_VelmoraXuanZhongKuang1(QWidget* parent) : rg_VelmoraAnNiu1(parent)
{
    rg_CheckMode = 1;
    rg_BackColors.fill(plat::ui::ColorParentBackground);
    rg_BorderColors.fill(plat::ui::ColorParentBackground);
    rg_GlyphStyle = 2;
    rg_Centred = 0;
    rg_LeftPadding = 0;
    rg_Redraw();  // nothing is drawn before the box is shown
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
