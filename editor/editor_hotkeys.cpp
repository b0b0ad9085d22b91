// The editor's keyboard shortcuts: a key with its whole modifier word becomes a menu id, run as if
// the item had been chosen. The edit boxes pass real key releases only, so a held key acts once.
#include "editor/editor_window.h"
#include "platform/ui/input_state.h"

namespace rg_Quorin_app {

namespace {

constexpr qint32 Ctrl = plat::ui::ModCtrl;
constexpr qint32 Shift = plat::ui::ModShift;
constexpr qint32 VkEscape = 0x1B;
constexpr qint32 VkF2 = 0x71;
constexpr qint32 VkF3 = 0x72;
constexpr qint32 VkF4 = 0x73;
constexpr qint32 VkF5 = 0x74;
constexpr qint32 VkF6 = 0x75;

struct Shortcut {
    qint32 key;
    qint32 id;
};
constexpr Shortcut WithCtrl[] = {{'F', 20036}, {'H', 20071}, {'G', 20072}, {'S', 20018}, {'N', 20032}, {VkF4, 20013}};
constexpr Shortcut WithCtrlShift[] = {{'S', 20021}, {'N', 20031}};
constexpr Shortcut Plain[] = {{VkF2, 20065}, {VkF3, 20037}, {VkF4, 20038}, {VkF5, 20025}, {VkF6, 60001}};

template <size_t N> qint32 idOf(const Shortcut (&table)[N], qint32 key)
{
    for (const Shortcut& shortcut : table) {
        if (shortcut.key == key)
            return shortcut.id;
    }
    return 0;
}

}  // namespace

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::hotkeyCommandOf(qint32 key, qint32 modifiers)
{
    if (modifiers == Ctrl)
        return idOf(WithCtrl, key);
    if (modifiers == (Ctrl | Shift))
        return idOf(WithCtrlShift, key);
    return idOf(Plain, key);
}

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_HandleHotkey(qint32 key, qint32 modifiers)
{
    // Exactly Ctrl, or exactly Ctrl and Shift, claim every key, listed or not.
    if (modifiers == Ctrl || modifiers == (Ctrl | Shift)) {
        const qint32 id = hotkeyCommandOf(key, modifiers);
        if (id != 0)
            rg_ExecuteMenuCommand(nullptr, 0, id);
        return 1;
    }
    if (key == VkEscape) {
        if (findPanelVisible()) {
            rg_ExecuteMenuCommand(nullptr, 0, 20072);
            if (Box* box = rg_GetCurrentEditBox())
                box->setFocus();
        }
        return 1;
    }
    const qint32 id = hotkeyCommandOf(key, modifiers);
    if (id == 0)
        return 0;
    rg_ExecuteMenuCommand(nullptr, 0, id);
    return 1;
}

}  // namespace rg_Quorin_app
