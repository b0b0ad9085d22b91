#pragma once
// The plain static label of the windows: a background colour and a border style, no text. The
// banner uses it for its rule and for an invisible marker whose position others read.
#include "platform/ui/control.h"

namespace plat::ui {

class StaticLabel : public Control {
public:
    enum class Border {
        None,
        Plain,       // a one-pixel dark frame
        StaticEdge,  // sunken: grey along the top and left, white along the bottom and right
    };

    explicit StaticLabel(QWidget* parent = nullptr);

    // Colour members take effect at the next redraw (0xFF000000: the parent's background).
    void setBackColor(qint32 color);
    qint32 backColor() const { return m_backColor; }
    void setBorder(Border border);
    Border border() const { return m_border; }

    void redraw();
    qint32 backgroundColor() const override;

protected:
    void onShown() override { redraw(); }
    void onResized(int, int) override { redraw(); }

private:
    qint32 m_backColor = ColorParentBackground;
    Border m_border = Border::None;
};

}  // namespace plat::ui
