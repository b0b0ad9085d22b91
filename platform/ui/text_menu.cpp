/*
 * Turns a definition text into a tree of Qt menus and keeps one record per item, which later calls
 * find by id and change together with its QAction. The first call that needs the menu runs
 * ensureBuilt, which hands the text to Builder: lines become RawItems, and comparing neighbouring
 * levels turns these into menus, records and accelerators. The records hold plain pointers into
 * the tree under m_root, so a record and its action must be added and removed together. After a
 * pop-up closes, the records decide the check marks.
 */
#include "platform/ui/text_menu.h"

#include "platform/modal.h"
#include "platform/ui/input_state.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>

namespace plat::ui {

namespace {

// code indexes the 256-entry array that keyNames() fills, so it must stay within 0 to 255. Names
// must differ even without regard to case, or a lookup by name would find just the lowest code.
struct KeyName {
    int code;
    const char* name;
};

// Names of the keys other than digits, letters and F1 to F24.
constexpr KeyName NamedKeys[] = {
    {0x01, "LButton"},
    {0x02, "RButton"},
    {0x03, "Break"},
    {0x04, "MButton"},
    {0x05, "XButton1"},
    {0x06, "XButton2"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0C, "PadCenter"},
    {0x0D, "Enter"},
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "CapsLock"},
    {0x15, "KANA"},
    {0x17, "JUNJA"},
    {0x18, "FINAL"},
    {0x19, "HANJA"},
    {0x1B, "ESC"},
    {0x1C, "Convert"},
    {0x1D, "Nonconvert"},
    {0x1E, "Accept"},
    {0x1F, "ModeChange"},
    {0x20, "Space"},
    {0x21, "PageUp"},
    {0x22, "PageDown"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x29, "Select"},
    {0x2A, "Print"},
    {0x2B, "Execute"},
    {0x2C, "Snapshot"},
    {0x2D, "Ins"},
    {0x2E, "Del"},
    {0x2F, "Help"},
    {0x5B, "LeftWin"},
    {0x5C, "RightWin"},
    {0x5D, "Apps"},
    {0x5F, "Sleep"},
    {0x6A, "PadMul"},
    {0x6B, "PadPlus"},
    {0x90, "NumLock"},
    {0x91, "ScrollLock"},
    {0x92, "Dictionary"},
    {0x93, "UnregisterWord"},
    {0x94, "RegisterWord"},
    {0x95, "LeftOYAYUBI"},
    {0x96, "RightOYAYUBI"},
    {0xA0, "LeftShift"},
    {0xA1, "RightShift"},
    {0xA2, "LeftControl"},
    {0xA3, "RightControl"},
    {0xA4, "LeftMenu"},
    {0xA5, "RightMenu"},
    {0xA6, "BrowserBack"},
    {0xA7, "BrowserForward"},
    {0xA8, "BrowserRefresh"},
    {0xA9, "BrowserStop"},
    {0xAA, "BrowserSearch"},
    {0xAB, "BrowserFavorites"},
    {0xAC, "BrowserHome"},
    {0xAD, "VolumeMute"},
    {0xAE, "VolumeDown"},
    {0xAF, "VolumeUp"},
    {0xB0, "MediaNextTrack"},
    {0xB1, "MediaPrevTrack"},
    {0xB2, "MediaStop"},
    {0xB3, "MediaPlayPause"},
    {0xB4, "LaunchMail"},
    {0xB5, "LaunchMediaSelect"},
    {0xB6, "LaunchApp1"},
    {0xB7, "LaunchApp2"},
    {0xBA, ";"},
    {0xBB, "="},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "`"},
    {0xDB, "["},
    {0xDC, "\\"},
    {0xDD, "]"},
    {0xDE, "'"},
    {0xE1, "OEM_AX"},
    {0xE2, "OEM_102"},
    {0xE3, "ICO_HELP"},
    {0xE4, "ICO_00"},
    {0xE5, "PROCESSKEY"},
    {0xE6, "ICO_CLEAR"},
    {0xE7, "PACKET"},
    {0xE9, "OEM_RESET"},
    {0xEA, "OEM_JUMP"},
    {0xEB, "OEM_PA1"},
    {0xEC, "OEM_PA2"},
    {0xED, "OEM_PA3"},
    {0xEE, "OEM_WSCTRL"},
    {0xEF, "OEM_CUSEL"},
    {0xF0, "OEM_ATTN"},
    {0xF1, "OEM_FINISH"},
    {0xF2, "OEM_COPY"},
    {0xF3, "OEM_AUTO"},
    {0xF4, "OEM_ENLW"},
    {0xF5, "OEM_BACKTAB"},
    {0xF6, "ATTN"},
    {0xF7, "CRSEL"},
    {0xF8, "EXSEL"},
    {0xF9, "EREOF"},
    {0xFA, "PLAY"},
    {0xFB, "ZOOM"},
    {0xFC, "NONAME"},
    {0xFD, "PA1"},
    {0xFE, "OEM_CLEAR"},
};

// Both lookup directions share this table, so a name shown in a menu reads back as the same code.
// It is filled once, on first use; codes without a name keep an empty string.
const std::array<QString, 256>& keyNames()
{
    static const std::array<QString, 256> names = [] {
        std::array<QString, 256> t;
        for (int c = 0; c <= 9; ++c)
            t[0x30 + c] = QString::number(c);
        for (int c = 0; c < 26; ++c)
            t[0x41 + c] = QString(QChar(u'A' + c));
        // F1 lands at 0x6F + 1 = 0x70 and F24 at 0x6F + 24 = 0x87, between the named codes 0x6B
        // and 0x90.
        for (int c = 1; c <= 24; ++c)
            t[0x6F + c] = QStringLiteral("F") + QString::number(c);
        for (const KeyName& k : NamedKeys)
            t[k.code] = QString::fromLatin1(k.name);
        return t;
    }();
    return names;
}

// The carriage return is among these, so text with CR LF line ends reads the same as text with LF.
bool isBlank(QChar c) { return c.unicode() <= 32 || c.unicode() == 0x3000; }

QString trimmed(QStringView line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    return line.mid(b, e - b).toString();
}

// One item of the text as read, before it is built.
struct RawItem {
    int level = -1;  // -1 when the line is no level
    QString caption;
    int id = 0;
    QString tip;
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool separator = false;
    bool checked = false;
    bool disabled = false;
    int icon = -1;
    bool valid = false;
};

// On any other text, an empty line included, out keeps its value and the answer is false: a
// missing flag makes the item malformed, it does not mean "off".
bool readFlag(const QString& line, bool& out)
{
    if (line == QLatin1String("0") || line == QLatin1String("1")) {
        out = line == QLatin1String("1");
        return true;
    }
    return false;
}

// On failure out becomes 0, so callers must test the result to tell a bad number from a real zero.
bool readInt(const QString& line, int& out)
{
    bool ok = false;
    out = line.toInt(&ok, 10);
    return ok;
}

// Reads 11 or 12 lines from first on without a range check; run() passes whole items. A bad field
// does not end the reading: the verdict goes into valid, and a readable level is kept, because the
// builder compares levels before it looks at valid.
RawItem readItem(const QStringList& lines, qsizetype first, bool withIcon)
{
    RawItem r;
    int level = 0;
    if (readInt(lines[first], level) && level >= 0)
        r.level = level;
    r.caption = lines[first + 1];
    // The name field at first + 2 is skipped; no menu record holds it.
    const bool idOk = readInt(lines[first + 3], r.id) && r.id >= 0 && r.id <= 65535;
    r.tip = lines[first + 4];
    const QString& keyName = lines[first + 5];
    // An empty key line means no shortcut, while a name without a code yields 0 and makes the item
    // malformed.
    const bool keyOk = keyName.isEmpty() || (r.key = virtualKeyFromName(keyName)) != 0;
    const bool flagsOk = readFlag(lines[first + 6], r.ctrl) && readFlag(lines[first + 7], r.shift) &&
                         readFlag(lines[first + 8], r.separator) && readFlag(lines[first + 9], r.checked) &&
                         readFlag(lines[first + 10], r.disabled);
    bool iconOk = true;
    if (withIcon)
        iconOk = readInt(lines[first + 11], r.icon) && r.icon >= -1;
    // A separator may have an empty caption and id 0, but its id line must still be a number: an
    // empty one fails idOk.
    const bool contentOk = r.separator || (!r.caption.isEmpty() && r.id != 0);
    r.valid = r.level >= 0 && idOk && keyOk && flagsOk && iconOk && contentOk;
    return r;
}

// Expects a nonzero key. Ctrl and Shift with the key S give "Ctrl+Shift+S"; S alone gives "S".
QString shortcutText(const RawItem& r)
{
    const QString name = virtualKeyName(r.key);
    if (!r.ctrl && !r.shift)
        return name;
    QStringList parts;
    if (r.ctrl)
        parts << QStringLiteral("Ctrl");
    if (r.shift)
        parts << QStringLiteral("Shift");
    return parts.join(QLatin1Char('+')) + QLatin1Char('+') + name;
}

}  // namespace

int virtualKeyFromName(QStringView name)
{
    if (name.isEmpty())
        return 0;
    const auto& names = keyNames();
    // Starts at 1, which leaves 0 free to mean "no such key". "f5" gives 0x74.
    for (int code = 1; code < 256; ++code) {
        if (!names[code].isEmpty() && name.compare(names[code], Qt::CaseInsensitive) == 0)
            return code;
    }
    return 0;
}

QString virtualKeyName(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return {};
    return keyNames()[virtualKey];
}

// Builds the menus in the order of the text and stops for good at the first malformed item.
struct TextMenu::Builder {
    TextMenu& menu;
    std::vector<RawItem> raw;
    // The next item to build. It moves on after an item is built, so after a stop it still points
    // at the malformed one.
    std::size_t pos = 0;
    bool stopped = false;

    // Past the end the answer is -1, below any readable level, so the last item counts as having
    // nothing beneath it and the level loops end there.
    int levelAt(std::size_t i) const { return i < raw.size() ? raw[i].level : -1; }

    // Makes the item at pos a menu and takes the deeper items after it inside. With levels 0, 1,
    // 2, 1 the first is a menu, the second a submenu of it (2 > 1), the third a plain item in that
    // submenu, and the fourth a plain item in the first menu again.
    void buildPopup(QMenu* parent, bool topLevel)
    {
        // raw does not change while menus are built, so this reference survives the recursion.
        const RawItem& r = raw[pos];
        if (!r.valid || r.separator) {
            stopped = true;
            return;
        }
        // The parent menu owns the submenu, so destroying m_root destroys the tree; the records
        // merely point into it.
        auto* sub = new QMenu(r.caption, parent);
        QAction* action = parent->addMenu(sub);
        action->setData(r.id);
        action->setEnabled(!r.disabled);
        Item item;
        item.id = r.id;
        item.caption = r.caption;
        item.tip = r.tip;
        item.disabled = r.disabled;
        item.icon = r.icon;
        item.holder = parent;
        item.action = action;
        item.popup = sub;
        menu.m_items.push_back(item);
        if (topLevel)
            menu.m_topMenus.push_back(sub);

        const int level = r.level;
        ++pos;
        // An item with an unreadable level has -1 and ends this loop at any depth. Control returns
        // to run(), whose next buildPopup finds the item invalid and stops the build.
        while (!stopped && pos < raw.size() && levelAt(pos) > level) {
            if (levelAt(pos + 1) > levelAt(pos))
                buildPopup(sub, false);
            else
                buildPlain(sub);
        }
    }

    void buildPlain(QMenu* parent)
    {
        const RawItem& r = raw[pos];
        if (!r.valid) {
            stopped = true;
            return;
        }
        Item item;
        item.id = r.id;
        item.tip = r.tip;
        item.separator = r.separator;
        item.icon = r.icon;
        item.holder = parent;
        if (r.separator) {
            item.action = parent->addSeparator();
        } else {
            item.caption = r.caption;
            if (r.key != 0) {
                // Ctrl with S gives 0x53 | 0x2000 = 0x2053. Key codes fit in the low byte and so
                // never touch the modifier bits.
                item.shortcut = r.key | (r.ctrl ? ShortcutCtrl : 0) | (r.shift ? ShortcutShift : 0);
                item.caption += QLatin1Char('\t') + shortcutText(r);
                // A later item with the same combination still shows its shortcut text and keeps
                // its shortcut value, but gets no entry.
                const bool taken = std::any_of(menu.m_accelerators.begin(), menu.m_accelerators.end(),
                                               [&](const Accelerator& a) { return a.shortcut == item.shortcut; });
                if (!taken)
                    menu.m_accelerators.push_back({item.shortcut, r.id});
            }
            item.checked = r.checked;
            item.disabled = r.disabled;
            item.action = parent->addAction(item.caption);
            item.action->setData(r.id);
            // Checkable only while checked: Qt toggles a checkable action when it is chosen, so an
            // unchecked item must not be one. Checkable is set first because the check mark
            // depends on it.
            item.action->setCheckable(r.checked);
            item.action->setChecked(r.checked);
            item.action->setEnabled(!r.disabled);
        }
        menu.m_items.push_back(item);
        ++pos;
    }

    void run(const QString& text)
    {
        const QStringList lines = [&] {
            QStringList out;
            for (QStringView line : QStringView(text).split(u'\n'))
                out << trimmed(line);
            return out;
        }();
        const QString version = lines.value(0);
        int perItem = 0;
        if (version == QLatin1String("1"))
            perItem = 11;
        else if (version == QLatin1String("2"))
            perItem = 12;
        else
            return;  // no menu at all
        menu.m_root = std::make_unique<QMenu>();
        // Leftover lines are ignored, such as the empty one after a final LF. Version 1 with 24
        // lines gives (24 - 1) / 11 = 2 items and one line unused.
        const qsizetype count = (lines.size() - 1) / perItem;
        for (qsizetype i = 0; i < count; ++i)
            raw.push_back(readItem(lines, 1 + i * perItem, perItem == 12));
        // An item reached here becomes a menu even when nothing deeper follows it.
        while (!stopped && pos < raw.size())
            buildPopup(menu.m_root.get(), true);

        // Separators get ids above every item's, so none collides with a command.
        int next = 0;
        // With item ids 10 and 25 and two separators read with id 0, next ends at 25 and the
        // separators become 26 and 27.
        for (const Item& item : menu.m_items)
            next = std::max(next, item.id);
        for (Item& item : menu.m_items) {
            if (item.separator) {
                item.id = ++next;
                item.action->setData(item.id);
            }
        }
        // True even when the text has no shortcuts and the list is empty. After a stop the entries
        // are dropped, while the menus built so far stay usable.
        menu.m_hasAccelerators = !stopped;
        if (stopped)
            menu.m_accelerators.clear();
    }
};

// Does not build: menuDefinition() is pure virtual here and can be called only once the derived
// object exists.
TextMenu::TextMenu() = default;
// Defined in this file because destroying m_root needs the complete QMenu type.
TextMenu::~TextMenu() = default;

void TextMenu::ensureBuilt()
{
    if (m_built)
        return;
    // Set before the build, so a call made from inside menuDefinition() returns at once instead of
    // recursing. A text that yields no menu is not read again either.
    m_built = true;
    Builder builder{*this, {}, 0, false};
    builder.run(menuDefinition());
}

// The pointer leads into m_items and may dangle once an item is added or removed. If the text uses
// an id twice, the first record answers.
TextMenu::Item* TextMenu::find(int id)
{
    ensureBuilt();
    for (Item& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

const TextMenu::Item* TextMenu::item(int id) { return find(id); }

const std::vector<TextMenu::Item>& TextMenu::items()
{
    ensureBuilt();
    return m_items;
}

int TextMenu::setItemCaption(int id, const QString& caption)
{
    Item* item = find(id);
    if (!item)
        return 0;
    item->caption = caption;
    // A menu shows its title through its own action. A separator keeps the caption in its record
    // alone, since some Qt styles draw a separator's text as a heading.
    if (item->popup)
        item->popup->setTitle(caption);
    else if (!item->separator)
        item->action->setText(caption);
    return 1;
}

QString TextMenu::itemCaption(int id)
{
    const Item* item = find(id);
    return item ? item->caption : QString();
}

int TextMenu::setItemChecked(int id, bool checked)
{
    Item* item = find(id);
    if (!item)
        return 0;
    if (item->popup || item->separator)
        return 1;  // a menu or a separator line shows no check mark
    item->checked = checked;
    item->action->setCheckable(checked);
    item->action->setChecked(checked);
    return 1;
}

bool TextMenu::isItemChecked(int id)
{
    const Item* item = find(id);
    return item && item->checked;
}

int TextMenu::setItemDisabled(int id, bool disabled)
{
    Item* item = find(id);
    if (!item)
        return 0;
    item->disabled = disabled;
    item->action->setEnabled(!disabled);
    return 1;
}

bool TextMenu::isItemDisabled(int id)
{
    const Item* item = find(id);
    return item && item->disabled;
}

void TextMenu::removeRecord(std::size_t index)
{
    // A copy, because the erase below destroys or overwrites the record at this index.
    Item item = m_items[index];
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    if (item.popup) {
        // Items inside the menu go first, while it still exists, and nested menus recurse. Removal
        // shifts later records down, so i stays in place after one.
        for (std::size_t i = 0; i < m_items.size();) {
            if (m_items[i].holder == item.popup)
                removeRecord(i);
            else
                ++i;
        }
        m_topMenus.erase(std::remove(m_topMenus.begin(), m_topMenus.end(), item.popup), m_topMenus.end());
    }
    item.holder->removeAction(item.action);
    if (item.popup)
        delete item.popup;  // its menu action goes with it
    else
        delete item.action;
}

int TextMenu::deleteItem(int id)
{
    ensureBuilt();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id) {
            removeRecord(i);
            return 1;
        }
    }
    return 0;
}

// The new item goes to the end of the anchor's menu, not next to the anchor. Separator ids count
// as taken too.
int TextMenu::appendItem(int anchorId, int id, const QString& caption, const QString& tip)
{
    if (id == 0 || find(id))
        return 0;
    const Item* anchor = find(anchorId);
    if (!anchor)
        return 0;
    Item item;
    item.id = id;
    item.caption = caption;
    item.tip = tip;
    // Read before the push_back below, which may move the records and leave anchor dangling.
    item.holder = anchor->holder;
    item.action = item.holder->addAction(caption);
    item.action->setData(id);
    m_items.push_back(item);
    return 1;
}

int TextMenu::popup(int topIndex, QWidget* owner)
{
    QMenu* menu = topMenu(topIndex);
    if (!menu)
        return 0;
    const QPoint at = cursorPos() + QPoint(3, 3);
    const int chosen = runModal({ModalKind::PopupMenu, menu, owner}, [&] {
        QAction* action = menu->exec(at);
        return action ? action->data().toInt() : 0;
    });
    // Choosing an item never changes its check mark: the owner decides that.
    for (Item& item : m_items) {
        // Choosing a checked item makes Qt clear its mark, so the action then disagrees with the
        // record and is set back from it.
        if (!item.popup && !item.separator && item.action->isChecked() != item.checked) {
            item.action->setCheckable(item.checked);
            item.action->setChecked(item.checked);
        }
    }
    return chosen;
}

int TextMenu::topMenuCount()
{
    ensureBuilt();
    return int(m_topMenus.size());
}

// Deleting a top menu shifts the later ones: once the first is gone, index 0 means the former
// second.
QMenu* TextMenu::topMenu(int index)
{
    ensureBuilt();
    return index >= 0 && std::size_t(index) < m_topMenus.size() ? m_topMenus[std::size_t(index)] : nullptr;
}

bool TextMenu::hasAcceleratorTable()
{
    ensureBuilt();
    return m_hasAccelerators;
}

const std::vector<TextMenu::Accelerator>& TextMenu::accelerators()
{
    ensureBuilt();
    return m_accelerators;
}

}  // namespace plat::ui
