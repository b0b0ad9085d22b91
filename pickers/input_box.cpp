/*
 * Runs a text dialog that is built for one showing, filled, waited on in a nested event loop and
 * then destroyed. open creates the form and its children and sets them up for input or for
 * reading; wait spins the loop and afterwards takes the widgets down. closeWindow just hides the
 * form and quits the loop, because it is called from handlers of widgets that must still exist
 * when it returns. The handlers work through the child pointers, which hold from open until wait
 * clears them. The user's own commands sit in the list ahead of a separator item, and each add,
 * modify or delete writes them back to the settings store.
 */
#include "pickers/input_box.h"

#include "config/config_store.h"
#include "controls/button.h"
#include "controls/control_state_store.h"
#include "editor/ui/rich_edit_box.h"
#include "engine/path_array.h"
#include "pickers/combo_box.h"
#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/ui/colors.h"
#include "platform/ui/font_service.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "util/text_helpers.h"
#include "util/ui/ask_text.h"
#include "util/ui/icon_cache.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QShortcut>

namespace rg_Velmora_MingLingJi {

using rg_VelmoraMingLingJi_ChangYongJiChengLei::crlfText;

namespace {

const QString ButtonFont = QStringLiteral("微软雅黑, 16, 0, 0, 0, 0, 0");
const QString InformationFont = QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
const QString MeasuringFont = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
// Shown in front of a user command in the list; rg_SaveCustomCommands strips it again, so the
// store holds the bare command.
const QString CustomMarker = QStringLiteral("【自定义】");
const QString CustomKey = QStringLiteral("自定义");
// Divides the list: items before it belong to the user and may be modified or deleted, items after
// it come from the caller.
const QString Separator = QStringLiteral("[-]");
const QString InfoCaption = QStringLiteral("信息:");
constexpr qint32 CommandButtonColor = 0x004488;
constexpr int TaskModal = 0x2000;
constexpr int SystemModal = 0x1000;

// Gives children their starting geometry in design units; rg_OnResized later lays them out in real
// pixels from the form's current size.
QRect designRect(int x, int y, int w, int h)
{
    return QRect(plat::ui::designToPixels(x), plat::ui::designToPixels(y), plat::ui::designToPixels(w),
                 plat::ui::designToPixels(h));
}

// Covers the space and every control character below it, such as tab, plus the ideographic space
// U+3000 that Chinese input produces. A no-break space (U+00A0) does not count and stays in the
// command.
bool isCommandBlank(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x3000; }

// A line that brings its own bracket keeps it: "【A】x" stays as it is, while "x" becomes "【自定义】x".
QString customItemText(const QString& line)
{
    return line.startsWith(QStringLiteral("【")) ? line : CustomMarker + line;
}

}  // namespace

// The top-level window of a showing. Closing it by the title bar goes through the close query;
// the box itself decides when the window goes.
class rg_VelmoraShuRuKuangLei::Form : public QWidget {
public:
    // The form has no parent widget, so nothing in Qt's object tree deletes it; wait does, or the
    // box's destructor. The box must outlive it because of the reference.
    explicit Form(rg_VelmoraShuRuKuangLei& box)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                               Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
          m_box(box)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event stops Qt from closing the window itself. closeFromTitleBar may hide
        // it through closeWindow, and a refused close leaves it as it was.
        event->ignore();
        m_box.closeFromTitleBar();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_box.rg_OnResized();
    }

private:
    rg_VelmoraShuRuKuangLei& m_box;
};

rg_VelmoraShuRuKuangLei::rg_VelmoraShuRuKuangLei() = default;

rg_VelmoraShuRuKuangLei::~rg_VelmoraShuRuKuangLei()
{
    // Comes before the form is deleted, since the handlers bound to the buttons, the list and the
    // input capture this box.
    detachEvents();
    // A widget outliving the application cannot be deleted any more; the process is ending then.
    if (m_form && QCoreApplication::instance())
        delete m_form.data();
}

// --- showing -------------------------------------------------------------------------------------

qint32 rg_VelmoraShuRuKuangLei::rg_Show(const QString& initialText, const QString& information, const QString& title,
                                        std::optional<QString>& result, const QString& commands,
                                        const QString& listCaption, const QString& commandSection)
{
    // A refused open must not reach wait: with a showing already under way, a second wait would
    // replace m_loop and delete the form that the outer wait still uses.
    if (!open(initialText, information, title, result.has_value(), commands, listCaption, commandSection))
        return 0;
    return wait(result);
}

bool rg_VelmoraShuRuKuangLei::open(const QString& initialText, const QString& information, const QString& title,
                                   bool inputMode, const QString& commands, const QString& listCaption,
                                   const QString& commandSection)
{
    // Tests hasWindow and not m_open, because after closeWindow the old form exists until wait has
    // unwound, and a new one would overwrite its pointer. The cast demands a QApplication, as
    // widgets cannot be created under a plain QCoreApplication.
    if (hasWindow() || !qobject_cast<QApplication*>(QCoreApplication::instance()) || QCoreApplication::closingDown())
        return false;
    m_form = new Form(*this);
    m_open = true;
    m_inputMode = inputMode;
    createChildren();
    // Escape is the title bar's close (it asks after an edit); Return closes a text that is only
    // shown, as its one button does. A child with the focus (a button, the text) cannot swallow them.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_form);
    // The shortcut is a child of the form and the form is the connection's context, so both end
    // with the showing.
    QObject::connect(escape, &QShortcut::activated, m_form, [this] { closeFromTitleBar(); });
    if (!inputMode) {
        // Left out in input mode, where Return has to reach the multi-line input as a line break.
        auto* enter = new QShortcut(m_form);
        enter->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
        QObject::connect(enter, &QShortcut::activated, m_form, [this] { closeWindow(); });
    }

    m_informationText = information;
    m_information->setPlainText(information);
    // The box object is reused, so a confirmation from an earlier showing has to be reset or wait
    // would report it again.
    rg_Confirmed = 0;
    m_input->rg_SetMultiLine(true);
    // "-1" keeps what the input held when the last showing ended, and that becomes the start text.
    const bool keep = initialText == QLatin1String("-1");
    // wait stores m_keptInput after cancelled showings as well as confirmed ones. Before the first
    // showing has ended it is empty.
    const QString shown = keep ? m_keptInput : initialText;
    m_input->rg_SetText(shown);
    rg_StartText = inputMode ? shown : QString();
    m_form->setWindowTitle(!title.isEmpty() ? title : inputMode ? QStringLiteral("输入：") : QStringLiteral("信息："));

    // Information mode hides everything that changes or confirms the text; the close button stays
    // and is relabelled.
    m_confirm->setVisible(inputMode);
    m_bar->setVisible(inputMode);
    m_input->rg_SetBackgroundColor(inputMode ? 0xFFFFFF : 0xECECEC);
    m_input->rg_SetReadOnly(!inputMode);
    m_close->rg_SetCaption(inputMode ? QStringLiteral("取消") : QStringLiteral("关闭"));

    const bool listShown = !commands.isEmpty();
    if (!listShown) {
        m_list->rg_Numbering = 0;
        m_list->rg_Redraw();
        m_list->rg_SetItemsText(QString());
    } else {
        m_list->rg_Numbering = 1;
        m_list->rg_Redraw();
        m_list->rg_SetItemsText(commands);
        if (!commandSection.isEmpty()) {
            rg_CommandSection = commandSection;
            rg_CustomCommands.clear();
            {
                rg_VelmoraPeiZhiLei* store = &rg_SharedControlStateStore;
                // The store is shared and reads from its current section, so the section is
                // selected right before the access.
                store->setCurrentSection(commandSection);
                rg_CustomCommands = store->rg_GetText(CustomKey, QString());
            }
            if (!rg_CustomCommands.isEmpty()) {
                // Added only when the user has commands. A list without a separator makes modify
                // and delete refuse, and the first add creates one.
                m_list->rg_InsertItem(Separator, -1, QString());
                const QStringList lines = splitCommandLines(rg_CustomCommands);
                // Every insert uses the same position and pushes earlier ones down, so walking
                // backwards keeps the stored order: for A, B it inserts B, then A, and the list
                // reads A, B.
                for (qsizetype i = lines.size() - 1; i >= 0; --i)
                    m_list->rg_InsertItem(customItemText(lines[i]), 1, QString());
            }
        }
        // Starts with nothing selected, so modify and delete ask the user to choose a command
        // first.
        m_list->rg_SetCurrentIndex(-1);
        if (!listCaption.isEmpty())
            m_list->rg_SetCaption(listCaption);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_modify),
                       static_cast<QWidget*>(m_delete)})
        w->setVisible(listShown);

    m_form->resize(plat::ui::designToPixels(DesignWidth), plat::ui::designToPixels(DesignHeight));
    // The order matters: rg_OnCreated measures the font and sets the bar's size, and rg_OnResized
    // uses both.
    rg_OnCreated();
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown,
    // and the layout should be ready by then.
    rg_OnResized();
    if (!m_form->isVisible())
        plat::ui::placeCentred(*m_form, nullptr);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
    m_input->setFocus();
    return true;
}

qint32 rg_VelmoraShuRuKuangLei::wait(std::optional<QString>& result)
{
    if (!hasWindow())
        return 0;
    // A window closed between open and wait has already passed its chance to quit a loop, so
    // entering one here would block. The teardown below still runs.
    if (m_open && !QCoreApplication::closingDown()) {
        // Ends when the window is gone, or when the application quits.
        QEventLoop loop;
        // Points to a local object; it is reset as soon as the loop returns so that closeWindow
        // cannot reach a dead loop.
        m_loop = &loop;
        plat::execUntilQuit(loop);
        m_loop = nullptr;
    }
    // Does nothing after a normal close. When the application quit instead, the form is still open
    // and is hidden here.
    closeWindow();
    // The loop has unwound: nothing of the form is on the stack any more.
    m_keptInput = m_input->rg_GetText();
    // All pointers are cleared before the delete, so a handler that fires while the children are
    // destroyed finds null and returns, and hasWindow is already false.
    Form* form = m_form.data();
    m_form.clear();
    m_bar = nullptr;
    m_restore = m_clear = m_paste = m_confirm = m_close = m_add = m_delete = m_modify = nullptr;
    m_information = nullptr;
    m_input = nullptr;
    m_list = nullptr;
    delete form;
    // A cancelled showing leaves the caller's text untouched.
    if (rg_Confirmed && result.has_value())
        result = rg_ConfirmedText;
    return rg_Confirmed;
}

void rg_VelmoraShuRuKuangLei::closeWindow()
{
    // Makes repeated calls harmless, for example a button's close followed by the one in wait.
    if (!m_open)
        return;
    // Cleared before hiding, so a click or close arriving from here on is ignored by the handlers
    // that test it.
    m_open = false;
    if (m_form)
        m_form->hide();
    // Null when the window closes before wait has started its loop; wait then sees m_open false
    // and skips the loop.
    if (m_loop)
        m_loop->quit();
}

void rg_VelmoraShuRuKuangLei::closeFromTitleBar()
{
    if (!m_open)
        return;
    if (rg_OnCloseQuery() != 0)
        return;
    closeWindow();
}

// --- children ------------------------------------------------------------------------------------

rg_VelmoraShuRuKuangLei::Button* rg_VelmoraShuRuKuangLei::makeButton(QWidget* parent, int x, int y, int w, int h,
                                                                     ChildId id, const QString& caption, int imageSize,
                                                                     int imageId)
{
    auto* b = new Button(parent);
    // All buttons share one handler, which tells them apart by comparing the source pointer with
    // the members.
    b->rg_Clicked.bind(this, [this](Button* source, qint64) { rg_OnButtonClick(source); });
    b->rg_SetCaption(caption);
    // A positive size makes a large button with an icon from the image id; zero makes a plain
    // coloured button, as used for add, delete and modify, and ignores the id.
    if (imageSize > 0) {
        b->rg_SetFontText(ButtonFont);
        b->rg_ImageWidth = imageSize;
        b->rg_ImageHeight = imageSize;
        b->rg_ImageData[0] = svgResourceBytes(imageId);
    } else {
        b->rg_ApplyThemeColor(CommandButtonColor);
    }
    b->createWindow(parent, x, y, w, h, id);
    return b;
}

void rg_VelmoraShuRuKuangLei::createChildren()
{
    QWidget* form = m_form;
    // Groups restore, clear and paste so they are hidden and moved as one. Confirm and close are
    // children of the form, which lets close stay visible in information mode.
    m_bar = new QWidget(form);
    m_bar->setGeometry(designRect(10, 339, 595, 51));
    m_restore = makeButton(m_bar, 0, 0, 96, 45, RestoreId, QStringLiteral("恢复"), 32, 520);
    m_clear = makeButton(m_bar, 101, 0, 96, 45, ClearId, QStringLiteral("清空"), 28, 521);
    m_paste = makeButton(m_bar, 202, 0, 96, 45, PasteId, QStringLiteral("粘贴"), 28, 522);
    m_confirm = makeButton(form, 611, 339, 96, 45, ConfirmId, QStringLiteral("确定"), 28, 525);

    m_information = new QPlainTextEdit(form);
    m_information->setGeometry(designRect(5, 6, 464, 40));
    m_information->setFont(plat::ui::fontFromDescription(InformationFont));
    m_information->setReadOnly(true);
    m_information->setFrameShape(QFrame::NoFrame);
    // A borderless edit box: its lines start at its edges, and its height is the estimate's.
    m_information->document()->setDocumentMargin(0);
    // No scroll bars are needed because rg_OnResized sets the box's height to the estimated height
    // of the whole text.
    m_information->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_information->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_information->setContextMenuPolicy(Qt::NoContextMenu);
    // The Tab key passes this box by, while a click still lets the user select and copy its text.
    m_information->setFocusPolicy(Qt::ClickFocus);
    QPalette p = m_information->palette();
    // Set for each colour group so the text looks the same when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, plat::ui::toQColor(plat::ui::ButtonFaceColor));
        p.setColor(group, QPalette::Text, plat::ui::toQColor(0x008000));
    }
    m_information->setPalette(p);

    m_input = new RichEdit(form);
    m_input->setGeometry(designRect(5, 62, 480, 184));
    m_input->rg_SetKeepSelection(true);
    m_input->setFrameShape(QFrame::StyledPanel);
    m_input->rg_SetAcceptFiles(true);
    m_input->rg_FilesDropped.bind(this,
                                  [this](RichEdit*, qint64, const QStringList& paths) { rg_OnFilesDropped(paths); });

    m_close = makeButton(form, 714, 339, 96, 45, CloseId, QStringLiteral("取消"), 28, 526);

    m_list = new ComboBox(form);
    m_list->rg_SelectionChanged.bind(this, [this](ComboBox*, qint64) { rg_OnCommandChosen(); });
    m_list->rg_SetItemImage(527, 0);
    m_list->rg_SetItemImage(528, 1);
    m_list->createWindow(form, 542, 51, 114, 30, ListId);

    m_add = makeButton(form, 663, 51, 70, 30, AddId, QStringLiteral("添加"), 0, 0);
    m_delete = makeButton(form, 817, 51, 70, 30, DeleteId, QStringLiteral("删除"), 0, 0);
    m_modify = makeButton(form, 740, 51, 70, 30, ModifyId, QStringLiteral("修改"), 0, 0);
}

QWidget* rg_VelmoraShuRuKuangLei::window() const { return m_form.data(); }

rg_VelmoraShuRuKuangLei::Button* rg_VelmoraShuRuKuangLei::button(ChildId id) const
{
    switch (id) {
    case RestoreId:
        return m_restore;
    case ClearId:
        return m_clear;
    case PasteId:
        return m_paste;
    case ConfirmId:
        return m_confirm;
    case CloseId:
        return m_close;
    case AddId:
        return m_add;
    case DeleteId:
        return m_delete;
    case ModifyId:
        return m_modify;
    // Reached by the ids that name no button, such as the bar, the input and the list.
    default:
        return nullptr;
    }
}

void rg_VelmoraShuRuKuangLei::rg_OnCreated()
{
    const QFontMetrics metrics(plat::ui::fontFromDescription(MeasuringFont));
    const int ideograph = metrics.horizontalAdvance(QChar(0x5B57));
    const int latin = metrics.horizontalAdvance(QLatin1Char('A'));
    // Treats an ideograph as two cells and a Latin letter as one, so the pair spans three. With
    // widths 17 and 9, 26 / 3 is 8.67, rounded up to 9; rounding up makes the estimate wrap early
    // rather than cut text off.
    rg_TextMetrics.setCellWidth(rg_CeilToInt((ideograph + latin) / 3.0));
    rg_TextMetrics.setCellHeight(metrics.height() + 1);
    // Replaces the size from createChildren; rg_OnResized reads the bar's height to place the
    // input and the buttons.
    m_bar->resize(plat::ui::designToPixels(445) + plat::ui::designToPixels(136), plat::ui::designToPixels(45));
    m_input->setFocus();
}

void rg_VelmoraShuRuKuangLei::rg_OnResized()
{
    // The form can be resized while the input does not exist, so both pointers are tested.
    if (!m_form || !m_input)
        return;
    const int W = m_form->width(), H = m_form->height();
    // The wrap width is 2 pixels less than the box's own W - 10, so the estimate leans towards an
    // extra line.
    const int infoHeight = rg_EstimateWrappedTextHeight(crlfText(m_informationText), W - 12, &rg_TextMetrics);
    m_information->setGeometry(5, 5, W - 10, infoHeight);
    const int infoBottom = 5 + infoHeight;
    int top = infoBottom;
    // isHidden reports the explicit setVisible(false) from open. isVisible would be false here on
    // the first layout, as the form itself is not yet shown.
    if (!m_list->isHidden()) {
        const int addWidth = m_add->width();
        // Leaves room for three buttons so the row ends flush with the information box. With W =
        // 884 and buttons 70 wide, the list gets 874 - 210 - 5 = 659, add starts at 671, modify at
        // 740 and delete at 809, ending at 879 = 5 + 874. The later buttons overlap their
        // neighbour by one pixel.
        m_list->setRect(5, infoBottom + 5, m_information->width() - 3 * addWidth - 5, plat::ui::Control::KeepSize);
        m_add->setRect(m_list->x() + m_list->width() + 7, infoBottom + 5, plat::ui::Control::KeepSize,
                       plat::ui::Control::KeepSize);
        m_modify->setRect(m_add->x() + m_add->width() - 1, infoBottom + 5, plat::ui::Control::KeepSize,
                          plat::ui::Control::KeepSize);
        m_delete->setRect(m_modify->x() + m_modify->width() - 1, infoBottom + 5, plat::ui::Control::KeepSize,
                          plat::ui::Control::KeepSize);
        // Read back from the list after placing it, because its height was kept and not chosen
        // here.
        top = m_list->y() + m_list->height();
    }
    // The 15 is three gaps of 5: above the input, between input and bar, and below the bar. With H
    // = 610, a bar of 45 and top = 46 the input is 504 high, and the bar runs from 560 to 605. The
    // lower bound of 0 avoids a negative height in a very small window.
    m_input->setGeometry(5, top + 5, m_information->width(), std::max(0, H - m_bar->height() - top - 15));
    const int barTop = m_input->y() + m_input->height() + 5;
    m_bar->move(5, barTop);
    const int closeX = W - m_close->width() - 5;
    const int confirmX = closeX - m_confirm->width() - 5;
    // Centres the two right-hand buttons on the bar; confirm takes its position from close's
    // height.
    const int y = barTop + m_bar->height() / 2 - m_close->height() / 2;
    m_close->setRect(closeX, y, plat::ui::Control::KeepSize, plat::ui::Control::KeepSize);
    m_confirm->setRect(confirmX, y, plat::ui::Control::KeepSize, plat::ui::Control::KeepSize);
}

// --- commands ------------------------------------------------------------------------------------

QStringList rg_VelmoraShuRuKuangLei::splitCommandLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one step past the last character so the end of the text also ends a line. For " a
    // \r\n\r\nb" the result is "a", "b": the pieces between CR and LF are empty and fall away.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        qsizetype a = start, b = i;
        while (a < b && isCommandBlank(text[a]))
            ++a;
        while (b > a && isCommandBlank(text[b - 1]))
            --b;
        if (b > a)
            lines << text.mid(a, b - a);
        start = i + 1;
    }
    return lines;
}

QString rg_VelmoraShuRuKuangLei::rg_MarkCustomCommand(const QString& text, qint32 customOnly)
{
    // With customOnly 0 a leading bracket is cut whatever it holds: "【A】x" gives "x". With
    // customOnly 1 that text stays whole and "【自定义】x" gives "x". An opening bracket without a
    // closing one is left alone.
    if (!text.startsWith(QStringLiteral("【")))
        return text;
    const qsizetype end = text.indexOf(QStringLiteral("】"));
    if (end < 0)
        return text;
    if (customOnly && !text.contains(CustomMarker))
        return text;
    return text.mid(end + 1);
}

void rg_VelmoraShuRuKuangLei::rg_SaveCustomCommands()
{
    // The separator's index is also the number of user commands. Without a separator it is
    // negative, the loop does not run and an empty text is saved.
    const qint32 n = m_list->rg_FindSeparatorItem();
    QStringList commands;
    // Strips just the custom marker; a bracket the user chose is saved with the command and comes
    // back on the next load.
    for (qint32 i = 0; i < n; ++i)
        commands << rg_MarkCustomCommand(m_list->rg_GetItemText(i), 1);
    // splitCommandLines takes this text apart again in open, so a command must stay on one line.
    rg_CustomCommands = commands.join(QStringLiteral("\r\n"));
    // Without a section the commands have no home: they stay in the list of this showing only.
    if (rg_CommandSection.isEmpty())
        return;
    {
        rg_VelmoraPeiZhiLei* store = &rg_SharedControlStateStore;
        store->setCurrentSection(rg_CommandSection);
        store->rg_SetText(CustomKey, rg_CustomCommands);
    }
}

void rg_VelmoraShuRuKuangLei::rg_ShowInfoMessage(const QString& text, const QString& title)
{
    plat::messageBox(m_form, text, title, plat::MbOk | plat::MbIconInformation);
}

void rg_VelmoraShuRuKuangLei::rg_OnCommandChosen()
{
    if (!m_list || !m_input)
        return;
    // Replaces the whole input and drops the bracket of whichever kind, so the user gets the
    // command alone.
    m_input->rg_SetText(rg_MarkCustomCommand(m_list->rg_GetText(), 0));
    m_input->setFocus();
}

void rg_VelmoraShuRuKuangLei::rg_OnFilesDropped(const QStringList& paths)
{
    if (!m_input)
        return;
    rg_WenJianLuJingShuZuLei array;
    for (const QString& path : paths)
        array.rg_AddPath(path);
    QString text;
    rg_DroppedPathsToText(text, array, QStringLiteral("*.*"), m_form);
    // Tested again in case the showing ended during the conversion, since wait clears the pointer.
    if (m_input)
        m_input->rg_SetText(text);
}

bool rg_VelmoraShuRuKuangLei::inputEditable() const { return m_input && !m_input->isReadOnly(); }

qint32 rg_VelmoraShuRuKuangLei::rg_OnCloseQuery()
{
    // Line ends compare as the input hands them out, so a start text with LF alone is no change.
    if (!inputEditable() || crlfText(m_input->rg_GetText()) == crlfText(rg_StartText))
        return 0;
    const int answer = plat::messageBox(m_form, QStringLiteral("内容已经修改，确认要放弃？"), InfoCaption,
                                        plat::MbOkCancel | TaskModal | SystemModal);
    return answer == plat::IdCancel ? 1 : 0;
}

void rg_VelmoraShuRuKuangLei::rg_OnButtonClick(Button* source)
{
    // A click that arrives after closeWindow, while the loop is still unwinding, must not change
    // the result.
    if (!source || !m_input || !m_open)
        return;
    if (source == m_restore) {
        m_input->rg_SetText(rg_StartText);
    } else if (source == m_clear) {
        m_input->rg_SetText(QString());
    } else if (source == m_paste) {
        // Replaces the whole text; it does not insert at the cursor.
        m_input->rg_SetText(plat::clipboardText());
    } else if (source == m_confirm) {
        rg_Confirmed = 1;
        // Taken before closing, and handed to the caller by wait once the form is gone.
        rg_ConfirmedText = m_input->rg_GetText();
        closeWindow();
    } else if (source == m_close) {
        // Closes without asking, unlike Escape and the title bar, which go through the close
        // query.
        closeWindow();
    } else if (source == m_add) {
        const QStringList lines = splitCommandLines(m_input->rg_GetText());
        if (lines.isEmpty()) {
            rg_ShowInfoMessage(QStringLiteral("指令为空，不能添加！"), InfoCaption);
            return;
        }
        // The first user command brings the separator with it, which rg_SaveCustomCommands needs
        // to find where the user's part ends.
        if (m_list->rg_FindSeparatorItem() < 0)
            m_list->rg_InsertItem(Separator, -1, QString());
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            m_list->rg_InsertItem(customItemText(lines[i]), 1, QString());
        rg_SaveCustomCommands();
        m_list->rg_SetCurrentIndex(0);
    } else if (source == m_modify || source == m_delete) {
        const bool modify = source == m_modify;
        const qint32 current = m_list->rg_GetCurrentIndex();
        const qint32 separator = m_list->rg_FindSeparatorItem();
        // With the separator at index 2, items 0 and 1 can be changed; the separator itself and
        // the caller's commands behind it are refused.
        if (current < 0 || separator < 0 || current >= separator) {
            rg_ShowInfoMessage(modify ? QStringLiteral("请先选择一个你自己的添加的指令才能修改！")
                                      : QStringLiteral("请先选择一个你自己的添加的指令才能删除！"),
                               InfoCaption);
            return;
        }
        if (modify) {
            const QStringList lines = splitCommandLines(m_input->rg_GetText());
            if (lines.isEmpty()) {
                rg_ShowInfoMessage(QStringLiteral("指令为空，不能修改！"), InfoCaption);
                return;
            }
            const QString itemText = m_list->rg_Items[current].rg_ItemText;
            QString prefix;
            // Keeps the item's bracket unless the new text brings one: over "【A】y", typing "x"
            // gives "【A】x" and typing "【B】x" gives "【B】x". An item without a bracket gets the
            // custom marker. Lines after the first are not used.
            if (!lines.first().startsWith(QStringLiteral("【"))) {
                const qsizetype end = itemText.indexOf(QStringLiteral("】"));
                prefix = itemText.startsWith(QStringLiteral("【")) && end >= 0 ? itemText.left(end + 1) : CustomMarker;
            }
            m_list->rg_Items[current].rg_ItemText = prefix + lines.first();
            // The text was written straight into the item, so the list has to be told to repaint.
            m_list->rg_Redraw();
            rg_SaveCustomCommands();
        } else {
            m_list->rg_RemoveItem(current);
            rg_SaveCustomCommands();
            // Once the last user command is gone the separator stands first and divides nothing.
            // It is removed after the save, which uses it to find the end of the user's commands.
            if (m_list->rg_FindSeparatorItem() == 0)
                m_list->rg_RemoveItem(0);
        }
    }
}

// --- the shared box ------------------------------------------------------------------------------

rg_VelmoraShuRuKuangLei& rg_SharedInputBox()
{
    static rg_VelmoraShuRuKuangLei box;
    // A static initialiser, so the closer is registered once, on the first call. The inner lambda
    // calls this function again only when the closer runs; calling it during registration would
    // re-enter the unfinished initialisation.
    static const bool registered = [] {
        // The main window's close closes an open box without asking.
        setSharedInputBoxCloser([] { rg_SharedInputBox().closeWindow(); });
        return true;
    }();
    Q_UNUSED(registered)
    return box;
}

qint32 rg_ShowInputBox(const QString& first, const QString& initialText, const QString& information,
                       const QString& title, std::optional<QString>& result, const QString& commands,
                       const QString& listCaption, const QString& commandSection)
{
    Q_UNUSED(first)
    return rg_SharedInputBox().rg_Show(initialText, information, title, result, commands, listCaption, commandSection);
}

}  // namespace rg_Velmora_MingLingJi
