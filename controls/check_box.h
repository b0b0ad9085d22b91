#pragma once
// The check box: the button in check mode, with a glyph as tall as the caption, no background or
// border of its own (both in the colour under the control) and the content at the left edge.
#include "controls/button.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraXuanZhongKuang1 : public rg_VelmoraAnNiu1 {
public:
    explicit rg_VelmoraXuanZhongKuang1(QWidget* parent = nullptr);
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
