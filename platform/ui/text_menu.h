#pragma once
// Menus described by a definition text: one field per line, built into Qt menus the first time the
// menu is used, then addressed by item id. Format: line 1 is the version ("1" or "2"); every item
// follows as level, caption, name, id, tip, key, Ctrl, Shift, separator, checked, disabled, and in
// version 2 an icon index. Lines are split at LF and trimmed of blanks (up to U+0020, and U+3000).
//
// Shortcut fields only add their text to the caption ("保存\tCtrl+S") and an entry to the
// accelerator list; no QAction gets a shortcut: the menus here are pop-ups, and their owners
// handle their keys themselves. GUI thread only.
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace plat::ui {

// The key of a shortcut field: the virtual-key code whose name matches without regard to case, or
// 0 when no key has that name (the numeric-pad digits have none).
int virtualKeyFromName(QStringView name);
// The name of a virtual-key code as the menus show it; empty when it has none.
QString virtualKeyName(int virtualKey);

class TextMenu {
public:
    // A shortcut kept as one integer: the key code in the low byte, plus these.
    static constexpr int ShortcutCtrl = 0x2000;
    static constexpr int ShortcutAlt = 0x4000;
    static constexpr int ShortcutShift = 0x8000;

    struct Item {
        int id = 0;
        QString caption;  // as shown, with the shortcut text after a TAB
        QString tip;
        int shortcut = 0;
        bool separator = false;
        bool checked = false;
        bool disabled = false;
        int icon = -1;
        QMenu* holder = nullptr;  // the menu that shows the item
        QAction* action = nullptr;
        QMenu* popup = nullptr;  // the item's own menu when it opens one
    };

    TextMenu();
    virtual ~TextMenu();
    TextMenu(const TextMenu&) = delete;
    TextMenu& operator=(const TextMenu&) = delete;

    // The definition text the menu is built from.
    virtual QString menuDefinition() const = 0;

    // Every operation builds the menu first when it was not built yet.
    void ensureBuilt();
    bool isBuilt() const { return m_built; }

    // By item id. An unknown id does nothing and answers 0 (false, or an empty text).
    int setItemCaption(int id, const QString& caption);  // replaces the whole caption
    QString itemCaption(int id);
    int setItemChecked(int id, bool checked);
    bool isItemChecked(int id);
    int setItemDisabled(int id, bool disabled);  // greyed
    bool isItemDisabled(int id);
    int deleteItem(int id);
    // Appends an item to the menu that shows anchorId; refused (0) when an item has id already.
    int appendItem(int anchorId, int id, const QString& caption, const QString& tip);

    // Pops up the menu of the top-level item with that index (0 first) at the cursor plus (3, 3),
    // owned by owner, through the replaceable modal function. Returns the chosen item's id, 0 when
    // nothing was chosen or there is no such menu.
    int popup(int topIndex, QWidget* owner);

    // What the build made, in the order of the text.
    int topMenuCount();
    QMenu* topMenu(int index);
    const Item* item(int id);
    const std::vector<Item>& items();
    // The accelerator list: shortcut integer and id, the first item of each key combination. Made
    // only when the whole text was built; the build stopped at a malformed item otherwise.
    struct Accelerator {
        int shortcut = 0;
        int id = 0;
    };
    bool hasAcceleratorTable();
    const std::vector<Accelerator>& accelerators();

private:
    struct Builder;
    Item* find(int id);
    void removeRecord(std::size_t index);

    bool m_built = false;
    std::unique_ptr<QMenu> m_root;
    std::vector<QMenu*> m_topMenus;
    std::vector<Item> m_items;
    std::vector<Accelerator> m_accelerators;
    bool m_hasAccelerators = false;
};

}  // namespace plat::ui
