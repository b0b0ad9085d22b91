// The find and replace panel: its controls and their layout, its events and keys, the rules that
// tie the options together and its saved settings.
#include "editor/find_panel.h"

#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace rg_Quorin_app {

using rg_Velmora_MingLingJi::rg_SharedControlStateStore;

namespace {

// The section rg_LoadOrSaveSettings selects in the store before it syncs a control. Settings saved
// under this name are found only while it stays the same.
const QString SettingsSection = QStringLiteral("查找替换面板");
const QString ButtonFont = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
const QString CheckFont = QStringLiteral("微软雅黑, 10, 0, 0, 0, 0, 0");
const QString BoxFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
// This text and ReplaceBoxText each serve twice: makeBox sets them as the box's tooltip and as its
// first content. They are therefore real text that boxText returns, not a placeholder, until a
// load or the user replaces them.
const QString FindBoxText = QStringLiteral("要查找的内容，支持多行内容，按下Ctrl+回车键开始查找。");
const QString ReplaceBoxText = QStringLiteral("查找到后替换成的内容");

// Handlers compare the whole modifier word with this by equality, so Ctrl+Shift+F does not count
// as Ctrl+F.
constexpr qint32 Ctrl = plat::ui::ModCtrl;

// A control's place in design units, measured from the client area inside the edge. The helpers in
// onCreate scale it and add EdgeWidth.
struct Rect {
    int x, y, w, h;
};

}  // namespace

rg_ChaZhaoTiHuanMianBanLei::rg_ChaZhaoTiHuanMianBanLei(rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor) : m_editor(editor)
{
    // Hidden until the editor's find commands open it.
    setShown(false);
}

rg_ChaZhaoTiHuanMianBanLei::~rg_ChaZhaoTiHuanMianBanLei()
{
    detachEvents();
    // The boxes outlive this part of the panel: nothing of theirs may reach it any more.
    for (QPlainTextEdit* box : {rg_FindBox, rg_ReplaceBox}) {
        // Both pointers are still null if the panel's window was never created.
        if (box) {
            box->removeEventFilter(this);
            // Drops the textChanged connections made in onCreate. Their lambdas write
            // rg_LastFound, which is gone by the time the base class deletes its child widgets.
            box->disconnect(this);
        }
    }
}

void rg_ChaZhaoTiHuanMianBanLei::setShown(bool shown)
{
    // The flag is stored whether or not a window exists, because createPanelWindow reads it to
    // decide the first visibility.
    m_shown = shown;
    if (hasWindow())
        setVisible(shown);
}

// Scales the design rectangle but not the edge, which stays one pixel at any scale. Where one
// design unit is one pixel, the find box at {9, 9, 324, 60} lands at (10, 10) and keeps its size
// of 324 by 60.
void rg_ChaZhaoTiHuanMianBanLei::placeChild(QWidget& child, int x, int y, int w, int h)
{
    child.setGeometry(EdgeWidth + plat::ui::designToPixels(x), EdgeWidth + plat::ui::designToPixels(y),
                      plat::ui::designToPixels(w), plat::ui::designToPixels(h));
}

// --- creation -------------------------------------------------------------------------------------

void rg_ChaZhaoTiHuanMianBanLei::onCreate()
{
    // Binding needs only the member objects, not their windows, so the handlers are in place
    // before the first control can be used.
    rg_BindEvents();

    const auto makeButton = [this](Button& button, int id, Rect r, const QString& caption, const QString& tip,
                                   const QString& font, qint32 icon) {
        // The object name repeats the control id as text, as createPanelWindow does for the panel
        // itself with 65535.
        button.setObjectName(QString::number(id));
        button.rg_SetCaption(caption);
        // An empty font or tip leaves the button with what it already has. The icon-only buttons
        // rely on this for the font.
        if (!font.isEmpty())
            button.rg_SetFontText(font);
        if (!tip.isEmpty())
            button.rg_SetTipText(tip);
        button.rg_SetImageFromResource(icon);
        // The rectangle is already scaled here, so createWindow is told that it gets pixels.
        button.createWindow(this, EdgeWidth + plat::ui::designToPixels(r.x), EdgeWidth + plat::ui::designToPixels(r.y),
                            plat::ui::designToPixels(r.w), plat::ui::designToPixels(r.h), id,
                            plat::ui::Control::Units::Pixels);
    };
    const auto makeCheck = [this](CheckBox& box, int id, Rect r, const QString& caption, const QString& tip) {
        box.setObjectName(QString::number(id));
        box.rg_SetCaption(caption);
        box.rg_SetFontText(CheckFont);
        if (!tip.isEmpty())
            box.rg_SetTipText(tip);
        box.rg_SetPaleGreenColors();
        box.createWindow(this, EdgeWidth + plat::ui::designToPixels(r.x), EdgeWidth + plat::ui::designToPixels(r.y),
                         plat::ui::designToPixels(r.w), plat::ui::designToPixels(r.h), id,
                         plat::ui::Control::Units::Pixels);
    };
    // Makes a box as a child of the panel, so Qt's parent ownership deletes it and rg_FindBox and
    // rg_ReplaceBox are plain references.
    const auto makeBox = [this](int id, Rect r, const QString& text) {
        auto* box = new QPlainTextEdit(this);
        box->setObjectName(QString::number(id));
        box->setFont(plat::ui::fontFromDescription(BoxFont));
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab types a tab character into the text instead of moving the focus, so tabs can be
        // searched for.
        box->setTabChangesFocus(false);
        box->setToolTip(text);
        // Nothing is connected to textChanged yet, so this first text does not run
        // rg_OnFindTextChanged.
        box->setPlainText(text);
        placeChild(*box, r.x, r.y, r.w, r.h);
        // From here on the box's key presses and releases pass through eventFilter before the box
        // sees them.
        box->installEventFilter(this);
        box->show();
        return box;
    };
    const auto pasteLook = [](Button& button) {
        button.rg_SetImageSize(14);
        button.rg_BackColors[0] = 0xFFFFFF;
        button.rg_BorderColors[0] = 0xFFFFFF;
    };

    // Ids run from 101 to 114 in the order of creation. That order also sets how the siblings
    // stack, later ones on top.
    makeButton(rg_ReplaceAllButton, 101, {528, 74, 139, 28}, QStringLiteral("全部替换"), QString(), ButtonFont, 500);
    // The look is applied before makeButton so that the button's window is created with it.
    pasteLook(rg_PasteReplaceButton);
    makeButton(rg_PasteReplaceButton, 102, {961, 47, 21, 21}, QString(), QStringLiteral("粘贴替换内容"), QString(),
               501);
    pasteLook(rg_PasteFindButton);
    makeButton(rg_PasteFindButton, 103, {292, 47, 21, 21}, QString(), QStringLiteral("粘贴查找内容"), QString(), 501);
    makeCheck(rg_WholeWordCheck, 104, {128, 74, 96, 28}, QStringLiteral("完整匹配"), QString());
    rg_FindBox = makeBox(105, {9, 9, 324, 60}, FindBoxText);
    makeCheck(rg_MatchCaseCheck, 106, {8, 74, 115, 28}, QStringLiteral("区分大小写"), QString());
    makeButton(rg_FindNextButton, 107, {342, 9, 141, 28}, QStringLiteral("查找下一个"), QString(), ButtonFont, 502);
    makeButton(rg_FindPreviousButton, 108, {342, 41, 141, 28}, QStringLiteral("查找上一个"), QString(), ButtonFont,
               502);
    makeButton(rg_ReplaceOnceButton, 109, {869, 74, 133, 28}, QStringLiteral("替换一次"),
               QStringLiteral("替换当前选择并继续查找，右击则向上替换查找"), ButtonFont, 503);
    rg_ReplaceBox = makeBox(110, {528, 9, 474, 60}, ReplaceBoxText);
    makeCheck(rg_WordClassCheck, 111, {342, 74, 166, 28}, QStringLiteral("\\w等于[a-z0-9A-Z]"),
              QStringLiteral("正则部分规则的扩展设置"));
    makeCheck(rg_RegexCheck, 112, {234, 74, 96, 28}, QStringLiteral("正则查找"), QStringLiteral("Perl兼容正则表达式"));
    makeButton(rg_RegexReplaceAllButton, 113, {675, 74, 187, 28}, QStringLiteral("正则全部替换"),
               QStringLiteral("使用Deelx正则"), ButtonFont, 500);
    rg_CloseButton.rg_LeftPadding = 0;
    rg_CloseButton.rg_BackColors[0] = BackColor;
    rg_CloseButton.rg_BorderColors[0] = BackColor;
    // The x given here is provisional: onResized moves the button to the right end of the client
    // area.
    makeButton(rg_CloseButton, 114, {1013, 0, 26, 26}, QString(), QStringLiteral("关闭面板，也可以按Ctrl+G键"),
               QString(), 504);
    // The paste buttons lie on the boxes' lower right corners, above them.
    rg_PasteFindButton.raise();
    // Needed because both paste buttons are made before the boxes and would lie beneath them. The
    // find box spans x 9 to 333 and its button 292 to 313, which leaves 20 units at the right for
    // the scroll bar that is always on.
    rg_PasteReplaceButton.raise();
    // The boxes hand their content changes over once they exist.
    connect(rg_FindBox, &QPlainTextEdit::textChanged, this, [this] { rg_OnFindTextChanged(rg_FindBox); });
    connect(rg_ReplaceBox, &QPlainTextEdit::textChanged, this, [this] { rg_OnFindTextChanged(rg_ReplaceBox); });
}

void rg_ChaZhaoTiHuanMianBanLei::rg_BindEvents()
{
    Button* buttons[] = {&rg_ReplaceAllButton,   &rg_PasteReplaceButton, &rg_PasteFindButton,       &rg_FindNextButton,
                         &rg_FindPreviousButton, &rg_ReplaceOnceButton,  &rg_RegexReplaceAllButton, &rg_CloseButton};
    CheckBox* checks[] = {&rg_WholeWordCheck, &rg_MatchCaseCheck, &rg_WordClassCheck, &rg_RegexCheck};
    // One handler serves all eight buttons and tells them apart by the source pointer. The 0 means
    // not quiet, so a failed search started by a click may show its message.
    for (Button* button : buttons)
        button->rg_Clicked.bind(this, [this](Button* source, qint64) { rg_HandleButtonClick(source, 0); });
    for (CheckBox* check : checks)
        check->rg_Clicked.bind(this, [this](Button* source, qint64) { rg_ApplyOptionRules(source, 0); });
    // Right clicks and keys are bound alike on all twelve controls, so rg_OnReplaceRightClicked
    // gets clicks from every one of them and must look at the source. The key handler's answer is
    // dropped here, unlike in eventFilter, where it decides whether the box sees the key.
    const auto bindShared = [this](Button& control) {
        control.rg_RightClicked.bind(this, [this](Button* source, qint64) { rg_OnReplaceRightClicked(source); });
        control.rg_KeyDown.bind(
            this, [this](Button*, qint64, qint32 key, qint32 modifiers) { rg_OnControlKeyDown(key, modifiers); });
    };
    for (Button* button : buttons)
        bindShared(*button);
    for (CheckBox* check : checks)
        bindShared(*check);
}

void rg_ChaZhaoTiHuanMianBanLei::onCreated()
{
    // Only the starting target: it is the document shown at this moment, or none without an
    // editor.
    rg_Target.rg_Box = m_editor ? m_editor->rg_GetCurrentEditBox() : nullptr;
    // The group only lists the two exclusive options; the boxes keep toggling as plain check boxes.
    rg_OptionGroup.rg_Members = {&rg_WholeWordCheck, &rg_RegexCheck};
    rg_WholeWordCheck.rg_RadioGroup = &rg_OptionGroup;
    rg_RegexCheck.rg_RadioGroup = &rg_OptionGroup;
    rg_LoadOrSaveSettings(0, false);
    // Must follow the load, since it derives the state of rg_WordClassCheck from the loaded
    // rg_RegexCheck. The panel as source with argument 1 skips the exclusive-option step and still
    // reaches the refresh at the end.
    rg_ApplyOptionRules(this, 1);
}

bool rg_ChaZhaoTiHuanMianBanLei::createPanelWindow(QWidget* parent, int x, int y, int width, int height)
{
    if (!createWindow(parent, x, y, width, height, 65535, Units::Pixels))
        return false;
    setObjectName(QStringLiteral("65535"));
    // Applies what setShown recorded while there was no window.
    setVisible(m_shown);
    return true;
}

void rg_ChaZhaoTiHuanMianBanLei::onResized(int width, int height)
{
    Q_UNUSED(height)
    const int clientWidth = width - 2 * EdgeWidth;
    // Keeps the button against the right edge whatever the width. With a width of 1047 the client
    // area is 1045 wide, and a 26-pixel button goes to 1 + 1045 - 26 = 1020, ending just before
    // the frame's last pixel.
    rg_CloseButton.setRect(EdgeWidth + clientWidth - rg_CloseButton.width(), EdgeWidth, KeepSize, KeepSize);
    drawBackground();
}

void rg_ChaZhaoTiHuanMianBanLei::drawBackground()
{
    // Resizing can lead here before there is anything to draw on.
    if (!hasWindow() || width() <= 0 || height() <= 0)
        return;
    plat::ui::Canvas& c = canvas();
    // A clip left from earlier drawing would keep the clear and the frame from covering the whole
    // surface.
    c.clearClip();
    c.clear(BackColor);
    const int w = width(), h = height();
    // The sunken edge: shadow above and left, light below and right.
    c.fillRect(0, 0, w, 1, 0xA0A0A0);
    c.fillRect(0, 0, 1, h, 0xA0A0A0);
    // The light lines start at 1, so the lower left and upper right corners keep the shadow
    // colour. In a panel one pixel high this line would paint over the top shadow, hence the test.
    if (h > 1)
        c.fillRect(1, h - 1, w, h, 0xFFFFFF);
    if (w > 1)
        c.fillRect(w - 1, 1, w, h, 0xFFFFFF);
    present();
}

void rg_ChaZhaoTiHuanMianBanLei::onLButtonDblClk(int x, int y, int keys)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(keys)
    rg_HandleButtonClick(&rg_CloseButton, 0);
}

// --- boxes and keys ------------------------------------------------------------------------------------

QString rg_ChaZhaoTiHuanMianBanLei::boxText(const QPlainTextEdit* box)
{
    // The boxes do not exist before onCreate; a missing one reads as empty text.
    if (!box)
        return QString();
    // The raw text keeps no-break spaces; its paragraph separators are the lines.
    QString text = box->document()->toRawText();
    // Two lines "a" and "b" come out as "a\r\nb". Line separators inside a paragraph are treated
    // the same way below, so callers meet a single kind of line break.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void rg_ChaZhaoTiHuanMianBanLei::setBoxText(QPlainTextEdit* box, const QString& text)
{
    if (!box)
        return;
    QString lines = text;
    // The pairs must go first. If lone "\r" were replaced before them, each "\r\n" would turn into
    // two breaks. In this order "a\r\nb\rc" becomes the three lines a, b and c.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // This replaces the whole content and clears the box's undo history. On the find box it also
    // fires textChanged, which resets rg_LastFound.
    box->setPlainText(lines);
}

void rg_ChaZhaoTiHuanMianBanLei::rg_OnFindTextChanged(QObject* source)
{
    // A new search text starts over from the document's end or beginning. Edits to the replacement
    // come here too but leave the search position alone.
    if (source == rg_FindBox)
        rg_LastFound = -1;
}

bool rg_ChaZhaoTiHuanMianBanLei::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QPlainTextEdit*>(watched);
    // Anything but the two boxes, including an event before they are made, takes the base class's
    // path.
    if (!box || (box != rg_FindBox && box != rg_ReplaceBox))
        return Control::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A non-zero answer becomes true, which tells Qt to stop the event before the box gets it.
        return rg_OnBoxKeyDown(box, plat::ui::virtualKeyOf(key), plat::ui::modifierWord(key->modifiers())) != 0;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key can send repeated releases. Ignoring them makes a held Ctrl+Enter search
        // once, when the key is really let go.
        if (key->isAutoRepeat())
            return false;
        return rg_OnBoxKeyUp(box, plat::ui::virtualKeyOf(key), plat::ui::modifierWord(key->modifiers())) != 0;
    }
    return Control::eventFilter(watched, event);
}

qint32 rg_ChaZhaoTiHuanMianBanLei::rg_OnBoxKeyDown(QPlainTextEdit* box, qint32 key, qint32 modifiers)
{
    Q_UNUSED(box)
    // These keys type nothing into the box: no line break, no control character, no deletion.
    if (modifiers == Ctrl && (key == 'F' || key == 'H' || key == plat::ui::VkReturn))
        return 1;
    if (!m_editor)
        return 0;
    // The box keeps its own editing keys (Ctrl+C, Ctrl+V, arrows ...): only a key that ran a
    // command, and Esc, stay away from it.
    const bool command = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::hotkeyCommandOf(key, modifiers) != 0;
    // Called for every key that passed the test above, even one without a command, so the editor
    // sees Esc and plain typing as well. The box then still gets the key unless the line below
    // withholds it.
    m_editor->rg_HandleHotkey(key, modifiers);
    return command || key == plat::ui::VkEscape ? 1 : 0;
}

qint32 rg_ChaZhaoTiHuanMianBanLei::rg_OnBoxKeyUp(QPlainTextEdit* box, qint32 key, qint32 modifiers)
{
    // Ctrl must still be down when the other key comes up, and no other modifier with it.
    if (modifiers != Ctrl)
        return 0;
    if (key == 'F' || key == 'H')
        return 1;
    // The search runs on release, since rg_OnBoxKeyDown has already swallowed the press. In the
    // replace box Ctrl+Enter does nothing.
    if (key == plat::ui::VkReturn && box == rg_FindBox)
        rg_HandleButtonClick(&rg_FindNextButton, 0);
    return 0;
}

qint32 rg_ChaZhaoTiHuanMianBanLei::rg_OnControlKeyDown(qint32 key, qint32 modifiers)
{
    return m_editor ? m_editor->rg_HandleHotkey(key, modifiers) : 0;
}

// --- options and settings --------------------------------------------------------------------------------

void rg_ChaZhaoTiHuanMianBanLei::rg_ApplyOptionRules(QObject* source, qint32 argument)
{
    // Whole word and regex exclude each other. Ticking regex while whole word is ticked clears
    // whole word; unticking either one leaves the other as it is, so both may be off.
    if (source == &rg_WholeWordCheck || source == &rg_RegexCheck) {
        auto* chosen = static_cast<CheckBox*>(source);
        if (chosen->rg_Checked) {
            for (const QPointer<CheckBox>& member : rg_OptionGroup.rg_Members) {
                if (!member)
                    continue;
                const qint32 checked = member == chosen ? 1 : 0;
                // Only a member whose state really changes is written and redrawn.
                if (member->rg_Checked != checked) {
                    member->rg_Checked = checked;
                    member->rg_Redraw();
                }
            }
        }
    } else if (argument != 1) {
        // A click on match case or the word class option ends here: it affects no other control,
        // but the next search must start over because other text may now match.
        rg_LastFound = -1;
        return;
    }
    // The word class option has a meaning only for regex searches, so it is disabled without them.
    // Its own tick is left untouched and counts again once regex is back on.
    rg_WordClassCheck.rg_VisualState = rg_RegexCheck.rg_Checked ? Button::Normal : Button::Disabled;
    rg_WordClassCheck.rg_Redraw();
    rg_LastFound = -1;
}

void rg_ChaZhaoTiHuanMianBanLei::rg_LoadOrSaveSettings(qint32 mode, bool keepFile)
{
    // Also protects the box pointers dereferenced below, which are null until the window has been
    // created.
    if (!hasWindow())
        return;
    auto& store = rg_SharedControlStateStore;
    // The store is not the panel's own, so mode and section are set on each call, before any sync.
    // The same list of syncs then serves loading and saving, which keeps the two from drifting
    // apart.
    store.rg_ModeFlag = mode;
    store.setCurrentSection(SettingsSection);
    store.rg_SyncCheckBox(rg_MatchCaseCheck, QString());
    store.rg_SyncCheckBox(rg_WholeWordCheck, QString());
    store.rg_SyncCheckBox(rg_RegexCheck, QString());
    store.rg_SyncCheckBox(rg_WordClassCheck, QString());
    // The boxes are stored under these explicit names; renaming one loses the text saved under it.
    store.rg_SyncEditBox(*rg_FindBox, QStringLiteral("查找内容"));
    store.rg_SyncEditBox(*rg_ReplaceBox, QStringLiteral("替换内容"));
    // Needed only after a load. A text without "\r" is left as it was loaded, so it is not set a
    // second time.
    if (mode == 0) {
        // A saved text may hold lone CR line breaks, which the boxes do not take as lines.
        for (QPlainTextEdit* box : {rg_FindBox, rg_ReplaceBox}) {
            const QString raw = box->document()->toRawText();
            if (raw.contains(QLatin1Char('\r')))
                setBoxText(box, raw);
        }
    }
    // With keepFile a save stops at the store and leaves writing the file to the caller.
    if (mode == 1 && !keepFile)
        store.rg_SaveToFile();
}

}  // namespace rg_Quorin_app
