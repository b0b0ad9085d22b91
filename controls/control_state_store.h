#pragma once
// The control-state store: the configuration store that also saves or restores the state of one
// control per call (a window's position, an edit box's text, a combo box's choice, colour or text,
// a check box, a radio group, a button's tag text, a menu item's check mark). One mode flag
// decides for every call, so each window walks its controls in one routine, once to restore after
// it is built and once to save when it closes. Keys live in the current section.
//
// It lives above the controls it reads and writes (the sync operations are in
// controls/control_state_sync.cpp); the settings themselves are the core's configuration store,
// which it derives from. GUI thread only.
#include "config/config_store.h"
#include "platform/event.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QWidget;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {
class rg_VelmoraAnNiu1;
class rg_VelmoraXuanZhongKuang1;
class rg_VelmoraXuanZhongKuangChanXuanLei1;
class rg_VelmoraZuGeKuang1;
}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian

namespace plat::ui {
class TextMenu;
}

namespace rg_Velmora_MingLingJi {

class rg_VelmoraMFCZuJianPeiZhiLei : public rg_VelmoraPeiZhiLei {
public:
    using ComboBox = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraZuGeKuang1;
    using CheckBox = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZhongKuang1;
    using RadioGroup = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZhongKuangChanXuanLei1;
    using Button = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;

    // 0 restores (reads values into the controls); any other value saves. Callers set it before
    // their series of calls.
    qint32 rg_ModeFlag = 0;

    // Each call builds the control's key first: a non-empty name gives prefix + name; otherwise the
    // key cached for the control (by its identity; a menu item by its command id), else prefix +
    // the control's own naming text, which is then cached.

    // "窗口位置<DPI" + scale + ">" + name (naming text: the caption): "left,top,width,height,state"
    // of the outer rectangle, relative to the parent's client area for a child window; state 2
    // minimised, 3 maximised, else 0. Restoring with Ctrl held, or from state 2, changes nothing;
    // state 3 maximises; a value without four numbers or with an empty size changes nothing; a
    // rectangle outside every screen moves onto the primary screen.
    void rg_SyncWindowPosition(QWidget& window, const QString& name);
    // "编辑框" + name (naming text: the tag text): the text of a QLineEdit, QPlainTextEdit or
    // QTextEdit (a multi-line text is stored with CR LF line breaks).
    void rg_SyncEditBox(QWidget& editBox, const QString& name);
    // "组合框" + name (naming text: the caption, else the tag text). what 0: the current index
    // (-1 when out of range), or in colour mode the colour under ".颜色"; 1: the field's text under
    // ".内容"; other values only build the key.
    void rg_SyncComboBox(ComboBox& comboBox, const QString& name, qint32 what);
    // "Velmora选中框" + name (naming text: the caption): checked; restoring redraws only on a change
    // and fires no event.
    void rg_SyncCheckBox(CheckBox& checkBox, const QString& name);
    // "Velmora选中框单选类" + name (naming text: the tag number): the index of the first checked
    // member; restoring checks that member only (none for an index outside the group), redraws
    // the members that changed and fires no event.
    void rg_SyncRadioGroup(RadioGroup& group, const QString& name);
    // "Velmora按钮" + name (naming text: the caption): the tag text, as a large value in its own
    // file when large is set. The button is not redrawn.
    void rg_SyncButtonText(Button& button, const QString& name, bool large);
    // "菜单" + name (naming text: the item's caption): whether the item with the command id is
    // checked.
    void rg_SyncMenuChecks(qint32 commandId, const QString& name, plat::ui::TextMenu& menu);

    // The scale part of window keys: "%.15G" of the factor, "0" within 0.000001 of zero.
    static QString scaleText(double factor);

    // The key cache, for tests: entries of live controls and menu items.
    qsizetype cachedKeyCount();
    QString cachedKeyOf(const void* control);

private:
    // A cached key and what tells whether its control still lives: the object for a QObject,
    // the receiver token otherwise. An entry whose control is gone is dropped before any lookup,
    // so a new control at a freed address never takes its key.
    struct CachedKey {
        QString key;
        QPointer<const QObject> object;
        std::weak_ptr<plat::ReceiverToken> token;
    };
    static bool isAlive(const CachedKey& entry);
    void dropDeadEntries();

    QString keyForObject(const QObject& control, const QString& prefix, const QString& name,
                         const std::function<QString()>& namingText);
    QString keyForReceiver(const plat::EventReceiver& control, const QString& prefix, const QString& name,
                           const std::function<QString()>& namingText);
    // exists: whether the menu has the item; a missing item's key is not cached.
    QString keyForMenuItem(qint32 commandId, bool exists, const QString& prefix, const QString& name,
                           const std::function<QString()>& namingText);
    QString cachedOrBuilt(CachedKey entry, std::intptr_t address, const QString& prefix, const QString& name,
                          const std::function<QString()>& namingText);

    std::map<std::intptr_t, CachedKey> m_controlKeys;
    std::map<qint32, QString> m_menuItemKeys;
};

// The program's one configuration store: loaded from "软件配置.ini" by the start method, used by
// every window's settings routine, the listing and deleting commands, the directory tree's
// favourites and the input box.
extern rg_VelmoraMFCZuJianPeiZhiLei rg_SharedControlStateStore;

// On that store: clears keys, then appends every key (sections and keys in ascending order) that
// passes the non-empty filters; returns how many were appended.
qint32 rg_FindConfigEntries(QStringList& keys, const QString& keyContains, const QString& keyExcludes,
                            const QString& sectionEquals, const QString& sectionContains,
                            const QString& sectionExcludes);
// On that store: 1: no such section; an empty key removes the whole section (0); 2: no such key;
// 0: removed.
qint32 rg_DeleteConfigEntry(const QString& section, const QString& key);

// Writes the shared store to the file it was loaded from when its text changed since it was last
// on disk (a save that already happened costs nothing). A failure is shown, "保存设置失败：" + the file: the old file
// stays, and the user's new settings would otherwise be lost unknown to them. True when they are
// on disk.
bool saveSettingsOrTell(QObject* owner);

}  // namespace rg_Velmora_MingLingJi
