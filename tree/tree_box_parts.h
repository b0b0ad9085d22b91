#pragma once
// The children of the tree box that are its own: the display surface, which passes its input to
// the tree box, the white panels behind the scroll bars and the rename box.
#include "platform/ui/control.h"
#include "tree/tree_box.h"

#include <QLineEdit>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class TreeSurface : public plat::ui::Control {
public:
    TreeSurface(rg_VelmoraShuXingKuang* tree, QWidget* parent);
    qint32 backgroundColor() const override { return 0xFFFFFF; }

protected:
    void onMouseMove(int x, int y, int keys) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;
    void onRButtonDblClk(int x, int y, int keys) override { onRButtonDown(x, y, keys); }
    bool onMouseWheel(int notches, int keys, int x, int y) override;
    bool onKeyDown(int virtualKey, int modifiers) override;
    void onFocusOut() override;

private:
    rg_VelmoraShuXingKuang* m_tree;
};

class TreeBacking : public plat::ui::Control {
public:
    explicit TreeBacking(QWidget* parent) : plat::ui::Control(parent) {}
    qint32 backgroundColor() const override { return 0xFFFFFF; }

protected:
    void onResized(int, int) override
    {
        canvas().clear(0xFFFFFF);
        present();
    }
};

// Enter and the loss of focus commit; every other key stays with the box.
class TreeRenameBox : public QLineEdit {
public:
    TreeRenameBox(rg_VelmoraShuXingKuang* tree, QWidget* parent) : QLineEdit(parent), m_tree(tree) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    rg_VelmoraShuXingKuang* m_tree;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
