#pragma once
// The children of the super list box that are its own: the header and body surfaces, which pass
// their input to the list, the white panels behind the scroll bars and the in-place edit box.
#include "controls/super_list.h"
#include "platform/ui/control.h"

#include <QLineEdit>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// A surface the list draws on; its mouse input goes to the list's handlers with itself as the
// source. Keys and the wheel go up to the list.
class SuperListSurface : public plat::ui::Control {
public:
    SuperListSurface(rg_VelmoraChaoLieKuang1* list, qint32 background)
        : plat::ui::Control(list), m_list(list), m_background(background)
    {
        setAcceptsFocus(true);
    }
    qint32 backgroundColor() const override { return m_background; }
    void setBackground(qint32 color) { m_background = color; }

protected:
    void onMouseMove(int x, int y, int keys) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;
    void onRButtonUp(int x, int y, int keys) override;
    void onRButtonDblClk(int x, int y, int keys) override { onRButtonDown(x, y, keys); }

private:
    rg_VelmoraChaoLieKuang1* m_list;
    qint32 m_background;
};

// A plain white panel.
class SuperListPanel : public plat::ui::Control {
public:
    explicit SuperListPanel(QWidget* parent) : plat::ui::Control(parent) {}
    qint32 backgroundColor() const override { return 0xFFFFFF; }

protected:
    void onResized(int, int) override { canvas().clear(0xFFFFFF); }
};

// The in-place edit box: ends the edit on Enter and when it loses the focus; keeps every key to
// itself so that arrows typed while editing do not move the list's selection.
class SuperListEditBox : public QLineEdit {
public:
    explicit SuperListEditBox(rg_VelmoraChaoLieKuang1* list) : QLineEdit(list), m_list(list) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    rg_VelmoraChaoLieKuang1* m_list;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
