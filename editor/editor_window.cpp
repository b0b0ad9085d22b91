/*
 * Runs a window of text documents shown as tabs, where one index names both the entry in
 * rg_Documents and its tab. Startup paths, drops and message 1991 reach rg_OpenFiles, which
 * registers tabs through rg_AddDocument; rg_ActivateTab then shows one and has rg_LoadDocument
 * read its file. Closing goes through askToSave, rg_SaveDocument and removeDocumentAt. The shared
 * rg_LoadState is 0 for not read, 1 for unmodified and 2 for modified. Prompts and event pumping
 * can close documents or the window itself, so methods hold QPointers across such calls and look
 * indices up again afterwards.
 */
#include "editor/editor_window.h"

#include "controls/control_state_store.h"
#include "editor/text_chunks.h"

#include "engine/encodings.h"
#include "engine/ui/file_drop.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "util/editor_handover.h"
#include "util/number_format.h"
#include "util/path_commands.h"
#include "util/ui/save_file_dialog.h"
#include "util/ui/title_hint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;

namespace {

// The tab strip and the status bar both take this description, so the two rows share one font.
const QString EditorFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
// The stem of a new page's name; rg_AddDocument appends a number and the result stands in rg_Path
// until the page gets a file.
const QString NewPageName = QStringLiteral("新页");
constexpr double TabIconScale = 0.9;

// One field of the status bar with the text it has before a document fills it. The order of the
// table below must match the order of texts in rg_UpdateStatusBar.
struct StatusPart {
    int width;  // pixels, not scaled; 0 takes the rest
    const char16_t* text;
};
constexpr StatusPart StatusPartsAtCreation[] = {
    {230, u"位置"}, {100, u"状态"}, {150, u"换行类型"}, {160, u"字数"}, {160, u"行数"}, {180, u"编码"}, {0, u"其它"},
};

// A path the file system reports attributes for; an empty path never exists.
bool existingPath(const QString& path) { return !path.isEmpty() && plat::statPath(path).exists(); }

// QWidget::find knows the widgets of this process only, so a handle that belongs to another
// process, or to a window already gone, finds nothing and is ignored.
void raiseWindowByHandle(qint64 handle)
{
    if (QWidget* window = QWidget::find(WId(handle)))
        plat::ui::bringToFront(*window);
}

}  // namespace

// Sets up what needs no child controls. The tab strip's window, the status bar and the first
// document come later, in rg_CreateWindow.
rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_DuoBiaoQianJiShiBenZhuChuangKouLei()
{
    setHandOverWindowRaiser(&raiseWindowByHandle);
    resize(plat::ui::designToPixels(DesignWidth), plat::ui::designToPixels(DesignHeight));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Velmora·多标签记事本 v[版本名称]"));
    // Hotkeys are answered with 0 and start nothing here.
    rg_Hotkeys.rg_HotkeyPressed.bind(this, [](rg_VelmoraReJianLei*, qint32) -> qint32 { return 0; });
    // This also sets the tab strip's rg_LayoutEnabled to 0, so rg_ArrangeLayout returns at once
    // until rg_InitOnFirstShow switches it on.
    rg_UpdateMenuCaptions();
    // File associations live in a registry Linux does not have.
    rg_TabMenu.setItemDisabled(rg_YouJiBiaoQianCaiChanLei::FileAssociation, true);
}

rg_DuoBiaoQianJiShiBenZhuChuangKouLei::~rg_DuoBiaoQianJiShiBenZhuChuangKouLei()
{
    // Nothing reaches the window from here on.
    detachEvents();
    // A window that was never created, or that rg_DestroyWindow already reset, leaves the recorded
    // handle as it is.
    if (m_created)
        rg_RecordActiveWindowHandle(0);
    m_drop.reset();
    // The documents are deleted at once here, unlike in removeDocumentAt, which leaves the
    // deletion to the event loop.
    for (rg_JiShiBenWenDang* document : rg_Documents) {
        document->retire();
        delete document;
    }
    rg_Documents.clear();
}

// --- window ----------------------------------------------------------------------------------------

bool rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_CreateWindow(QWidget* owner, int clientWidth, int clientHeight)
{
    // A second call while the window exists is refused, so the children are not built twice.
    if (m_created)
        return false;
    // Qt::Window is added because a widget with a parent would otherwise be drawn inside it; this
    // way the editor stays a window of its own that belongs to the owner.
    if (owner)
        setParent(owner, windowFlags() | Qt::Window);
    resize(clientWidth, clientHeight);
    // Must be set before rg_InitOnFirstShow, whose closing rg_ArrangeLayout does nothing while
    // this is false.
    m_created = true;
    rg_CreateChildren();
    rg_InitOnFirstShow();
    return true;
}

// Hides the window and clears the recorded handle, but frees nothing: the documents and their text
// live until the destructor.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_DestroyWindow()
{
    if (!m_created)
        return;
    m_created = false;
    hide();
    rg_RecordActiveWindowHandle(0);
}

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_CreateChildren()
{
    m_drop = std::make_unique<rg_VelmoraWenJianTuoFangLei>();
    // The binding needs m_drop to exist and comes before the window is registered, so no drop can
    // arrive without a handler.
    rg_BindEvents();
    m_drop->rg_RegisterWindow(this);

    rg_TabStrip.rg_SetTabHeight(26);
    rg_TabStrip.setTabLeftPadding(5);
    rg_TabStrip.setTabHoverBrightening(0);
    rg_TabStrip.setTabImageTransparentColor(0);
    rg_TabStrip.setFontText(EditorFont);
    rg_TabStrip.setColorPreset(2);
    rg_TabStrip.setWrapRows(1);
    rg_TabStrip.createWindow(this, 0, 0, 1062, 32, 102);
    rg_TabStrip.setExactTextWidths(1);
    rg_TabStrip.setTabsKeepOwnIcons(1);

    std::vector<EditorStatusBar::Field> fields;
    for (const StatusPart& part : StatusPartsAtCreation)
        fields.push_back({part.width, QString::fromUtf16(part.text)});
    rg_StatusBar = new EditorStatusBar(this, fields);
    rg_StatusBar->setObjectName(QStringLiteral("103"));
    rg_StatusBar->setSizeGripEnabled(true);
    rg_StatusBar->setFont(plat::ui::fontFromDescription(EditorFont));
    // A starting place in design units: the bar begins at 691 and is 24 high. rg_ArrangeLayout
    // later moves it to the real bottom edge and full width and keeps only the height.
    rg_StatusBar->setGeometry(plat::ui::designToPixels(0), plat::ui::designToPixels(691),
                              plat::ui::designToPixels(1197), plat::ui::designToPixels(24));
    rg_StatusBar->show();
}

// Connects the drop helper and the tab strip to the methods below. The strip handlers act only
// when the sender is this window's own strip and answer 0 otherwise.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_BindEvents()
{
    // One event per dropped path: they are gathered and opened once the drop's last one came.
    m_drop->rg_FilesDropped.bind(this, [this](rg_VelmoraWenJianTuoFangLei*, qint64, qint32 count, qint32 index,
                                              const QString& path, const QString&) {
        // Index 0 starts a new drop, so paths left from a drop that never reached its last event
        // are thrown away.
        if (index == 0)
            m_dropped.clear();
        m_dropped << path;
        // With a count of 3, indices 0 and 1 return here; index 2 gives 3 < 3, which is false, and
        // the three paths are opened together.
        if (index + 1 < count)
            return;
        // The list is moved out before the call because rg_OpenFiles can process events, and a
        // drop arriving then must find an empty list to fill.
        rg_OpenFiles(std::exchange(m_dropped, QStringList()));
    });
    rg_TabStrip.rg_TabClicked.bind(this, [this](TabStrip* strip, qint64, qint32 index) -> qint32 {
        // The 0 keeps rg_ActivateTab from writing the strip's current index and laying out the
        // tabs again for a click that came from the strip.
        if (strip == &rg_TabStrip)
            rg_ActivateTab(index, 0);
        return 0;
    });
    rg_TabStrip.rg_TabRightClicked.bind(this, [this](TabStrip* strip, qint64, qint32 index) -> qint32 {
        return strip == &rg_TabStrip ? rg_ShowPopupMenu(strip, index) : 0;
    });
    rg_TabStrip.rg_TabDoubleClicked.bind(this, [this](TabStrip* strip, qint64, qint32 index) -> qint32 {
        return strip == &rg_TabStrip ? onTabDoubleClicked(index) : 0;
    });
    rg_TabStrip.rg_TabAreaHeightChanged.bind(this, [this](TabStrip* strip, qint64) -> qint32 {
        // The edit box starts where the tab area ends, so it is fitted again when the strip grows
        // or shrinks. A bottom of 0 is ignored, since it would put the box over the strip.
        if (strip == &rg_TabStrip && rg_TabStrip.tabAreaBottom() != 0) {
            if (Box* box = rg_GetCurrentEditBox())
                rg_FitEditBox(box);
        }
        return 0;
    });
}

// The index only tells a tab from the empty strip. On the empty strip (-1) a new page is opened;
// on a tab the current document is closed, through the -1 passed to rg_CloseDocument, with a
// prompt that has no cancel button.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::onTabDoubleClicked(qint32 index)
{
    if (index == -1) {
        QString path;
        const qint32 added = rg_AddDocument(path, 0, 0);
        rg_ActivateTab(added, 1);
    } else {
        rg_CloseDocument(-1, 0, 0, 0, 0);
    }
    return 0;
}

// Places the strip at the top and the status bar at the bottom, with the find panel directly above
// the bar when it is shown and the edit box filling what remains.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_ArrangeLayout()
{
    const int w = width();
    const int h = height();
    // Without a size, before creation or while layout is switched off there is nothing useful to
    // compute, so calls that come early are dropped; rg_InitOnFirstShow arranges everything once
    // at its end.
    if (w == 0 || h == 0 || !rg_TabStrip.rg_LayoutEnabled || !m_created)
        return 0;
    // The strip gets its width first, because rg_FitEditBox reads the tab area's bottom edge as
    // the top of the box.
    rg_TabStrip.setRect(0, 0, w, plat::ui::Control::KeepSize);
    if (Box* box = rg_GetCurrentEditBox())
        rg_FitEditBox(box);
    if (findPanelVisible()) {
        const int status = rg_StatusBar ? rg_StatusBar->height() : 0;
        rg_FindPanel.setGeometry(0, h - status - rg_FindPanel.height(), w, rg_FindPanel.height());
    }
    if (rg_StatusBar)
        rg_StatusBar->setGeometry(0, h - rg_StatusBar->height(), w, rg_StatusBar->height());
    return 0;
}

// Gives the box the space between the tabs and whatever stands at the bottom, and shows it. A null
// box is accepted and leaves the find panel's target unchanged.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_FitEditBox(Box* box)
{
    if (!box)
        return;
    const int panel = findPanelVisible() ? rg_FindPanel.height() : 0;
    const int top = rg_TabStrip.tabAreaBottom();
    const int status = rg_StatusBar ? rg_StatusBar->height() : 0;
    // With a height of 700, a status bar of 24, a tab bottom of 32 and a panel of 60, the box is
    // 584 high and ends at 616, where the panel starts. In a window only 80 high the sum is -36,
    // which is raised to 0.
    box->setGeometry(0, top, width(), std::max(0, height() - status - top - panel));
    box->show();
    // Find and replace work on the box shown last.
    rg_FindPanel.rg_Target.rg_Box = box;
}

// Returns 0 to let the close go on and nonzero to stop it, as closeEvent reads it. The settings
// are stored before the first prompt, so they are kept even when the user then cancels.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_OnCloseQuery()
{
    rg_FindPanel.rg_LoadOrSaveSettings(1, true);
    rg_LoadOrSaveSettings(1);
    saveSettingsOrTell(this);
    if (!rg_Embedded)
        return rg_CloseAllDocuments(1);
    // Embedded, the close only hides the window, after every modified document was asked about:
    // 取消 (or Escape) in any of the prompts cancels the whole close, before anything was closed.
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    const bool cancelled = askAboutEveryDocument();
    // Asking and closing are separate passes, so at this point the user has agreed for the whole
    // set. The window can be deleted during either pass, hence the test before each next step.
    if (self && !cancelled) {
        closeEveryDocument();
        if (self)
            hide();
    }
    // Nonzero in the cancelled case and in the hidden case alike: an embedded window is never
    // really closed by its close event.
    return 1;
}

// Asks about the documents one after another without closing one. Returns true when the close must
// not go on, which includes the window being deleted during a prompt.
bool rg_DuoBiaoQianJiShiBenZhuChuangKouLei::askAboutEveryDocument()
{
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    const QPointer<rg_JiShiBenWenDang> current(rg_GetCurrentDocument());
    // In the order the close takes them, the last tab first.
    std::vector<QPointer<rg_JiShiBenWenDang>> documents(rg_Documents.rbegin(), rg_Documents.rend());
    bool cancelled = false;
    // The loop runs over its own list of guarded pointers, because a prompt lets events run that
    // may add to or remove from rg_Documents.
    for (const QPointer<rg_JiShiBenWenDang>& document : documents) {
        if (!document || document->isRetired())
            continue;
        // Only -1 stops the round. An answer of No (0) and a finished save or nothing to ask (1)
        // both move on to the next document.
        if (askToSave(indexOfDocument(document), 1, 1, 1) == -1) {
            cancelled = true;
            break;
        }
        if (!self)
            return true;
    }
    if (!self)
        return true;
    // The document the user worked in is shown again, as before the close.
    if (cancelled && current && !current->isRetired()) {
        // askToSave brings the document it asks about to the front, so after a cancel another tab
        // may be current than the one the user left.
        const qint32 at = indexOfDocument(current);
        if (at >= 0 && at != rg_CurrentIndex)
            rg_ActivateTab(at, 1);
    }
    return cancelled;
}

// Closes without asking, so askAboutEveryDocument must have run first. The window is left with one
// new page.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::closeEveryDocument()
{
    // Taking the last one each time shifts no other index. Layout is deferred for the removals and
    // done when the new page is added and activated.
    while (!rg_Documents.empty())
        removeDocumentAt(qint32(rg_Documents.size()) - 1, 1);
    QString path;
    const qint32 added = rg_AddDocument(path, 0, 0);
    rg_ActivateTab(added, 1);
}

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rg_ArrangeLayout();
}

// rg_OnCloseQuery may return after the window was deleted, so only the event is used afterwards,
// no member.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::closeEvent(QCloseEvent* event)
{
    if (rg_OnCloseQuery() != 0)
        event->ignore();
    else
        event->accept();
}

// Used as owner by the message boxes of loading, saving and closing; the state is read at each
// call, since the window may have been hidden between two prompts.
QWidget* rg_DuoBiaoQianJiShiBenZhuChuangKouLei::promptOwner()
{
    // A box owned by the main window comes up with it, above the editor and the document it asks
    // about; only a hidden editor leaves its prompts to the main window.
    if (QWidget* owner = parentWidget(); owner && !isVisible())
        return owner;
    return this;
}

// --- tabs and documents ------------------------------------------------------------------------------

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::indexOfDocument(const rg_JiShiBenWenDang* document) const
{
    // Only addresses are compared and nothing is read through the pointer. A null or removed
    // document gives -1, which callers take as closed meanwhile.
    for (size_t i = 0; i < rg_Documents.size(); ++i) {
        if (rg_Documents[i] == document)
            return qint32(i);
    }
    return -1;
}

// Null while rg_CurrentIndex is -1, the state removeDocumentAt leaves after taking out the current
// document.
rg_JiShiBenWenDang* rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_GetCurrentDocument() const
{
    if (rg_CurrentIndex < 0 || rg_CurrentIndex >= qint32(rg_Documents.size()))
        return nullptr;
    return rg_Documents[size_t(rg_CurrentIndex)];
}

rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box* rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_GetCurrentEditBox() const
{
    rg_JiShiBenWenDang* document = rg_GetCurrentDocument();
    return document ? document->rg_EditBox() : nullptr;
}

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_GetTabIcon(const QString& path) const
{
    // Lower case makes the choice independent of spelling: README.TXT gives txt and the second
    // icon. A name with another extension, or with none, gets the fourth.
    const QString extension = rg_GetExtension(path).toLower();
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return rg_TabIconIds[0];
    if (extension == QLatin1String("txt"))
        return rg_TabIconIds[1];
    if (extension == QLatin1String("ini"))
        return rg_TabIconIds[2];
    return rg_TabIconIds[3];
}

// Makes sure a tab exists for the path and returns its index, without reading the file or changing
// the current tab. An empty path is an output too: it receives the new page's name. An existing
// file is looked for among the open tabs first, then may take over an untouched page, and
// otherwise gets a new tab.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_AddDocument(QString& path, qint32 deferLayout, qint32 mayReuse)
{
    if (!existingPath(path)) {
        auto* document = new rg_JiShiBenWenDang(this);
        // The push here and rg_AddTab below belong together: both append, which keeps list index
        // and tab index equal.
        rg_Documents.push_back(document);
        // The count already includes the new page, so with two documents open the third is named
        // 新页3.
        if (path.isEmpty())
            path = NewPageName + QString::number(rg_Documents.size());
        document->rg_Path = path;
        rg_TabStrip.rg_AddTab(plat::displayPath(path), deferLayout, rg_TabIconIds[1], TabIconScale);
        return qint32(rg_Documents.size()) - 1;
    }
    // Recorded before the search, so a file that is already open counts as recently used as well.
    rg_RecentFiles << path;
    for (size_t e = 0; e < rg_Documents.size(); ++e) {
        rg_JiShiBenWenDang* document = rg_Documents[e];
        if (document->rg_Path != path)
            continue;
        if (document->rg_LoadState == 2) {
            // Reopening never drops what was typed: it is saved first when asked, else kept.
            if (rg_TabMenu.isItemChecked(rg_YouJiBiaoQianCaiChanLei::SaveOnReopen)) {
                // Saving can show prompts and run events, and the document may be gone when it
                // returns.
                const QPointer<rg_JiShiBenWenDang> guard(document);
                const qint32 saved = rg_SaveDocument(document, 0, deferLayout, QString());
                if (guard && saved == 1 && !document->isRetired()) {
                    document->rg_LoadState = 1;
                    const qint32 at = indexOfDocument(document);
                    // Setting the tab again with the plain name removes the star that marked it as
                    // modified. The icon argument is 0 here, as in rg_UpdateTabCaption.
                    rg_TabStrip.rg_SetTab(at, shownName(path), deferLayout, 0, TabIconScale);
                }
            }
        } else {
            // Nothing typed would be lost here, so the document is marked as not read and its next
            // activation takes the file's present content.
            document->rg_LoadState = 0;
        }
        // Looked up again rather than taken from the loop counter, because tabs may have moved
        // during the save.
        const qint32 at = indexOfDocument(document);
        if (at >= 0)
            return at;
        break;  // the save closed it meanwhile: the path gets a new tab
    }
    rg_JiShiBenWenDang* current = rg_GetCurrentDocument();
    // An untouched new page is given to the file; a page whose file went away is never reused.
    if (mayReuse && current && current->rg_LoadState == 1 && !existingPath(current->rg_Path) &&
        !current->rg_Path.startsWith(QLatin1Char('/'))) {
        // State 0 makes the following activation read the file into the page's existing box. A
        // page named 新页1 gets here; one whose path starts with a slash does not, even if that file
        // no longer exists.
        current->rg_LoadState = 0;
        current->rg_Path = path;
        rg_TabStrip.rg_SetTab(rg_CurrentIndex, shownName(path), deferLayout, rg_GetTabIcon(path), TabIconScale);
        return rg_CurrentIndex;
    }
    auto* document = new rg_JiShiBenWenDang(this);
    rg_Documents.push_back(document);
    document->rg_Path = path;
    rg_TabStrip.rg_AddTab(shownName(path), deferLayout, rg_GetTabIcon(path), TabIconScale);
    return qint32(rg_Documents.size()) - 1;
}

// Makes a document current, shows its box, hides the others and reads its file if that has not
// happened yet. An index of -1 means the current tab. updateStrip tells whether the strip must
// follow.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_ActivateTab(qint32 index, qint32 updateStrip)
{
    // The document the index names now; waiting events may close or move it during the pump.
    const qint32 asked = index == -1 ? rg_CurrentIndex : index;
    // Judged before events run, because the index refers to the tabs as they were when the caller
    // asked.
    const bool valid = asked >= 0 && asked < qint32(rg_Documents.size());
    const QPointer<rg_JiShiBenWenDang> target(valid ? rg_Documents[size_t(asked)] : nullptr);
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    if (!valid) {
        plat::messageBox(promptOwner(), QStringLiteral("异常！文档组索引超出范围！索引：") + QString::number(asked),
                         QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
        return;
    }
    if (!target || target->isRetired())
        return;
    // If tab 3 was asked for and tab 1 was closed during the pump, the same document is now found
    // at 2.
    const qint32 at = indexOfDocument(target);
    if (at < 0)
        return;
    rg_CurrentIndex = at;
    // The new box is shown before the loop hides the others, so there is no moment without an edit
    // box.
    rg_FitEditBox(target->rg_EditBox());
    for (rg_JiShiBenWenDang* other : rg_Documents) {
        if (other != target && other->rg_EditBox())
            other->rg_EditBox()->hide();
    }
    if (updateStrip) {
        // The strip's index is set before the tabs are laid out, so that the layout works with the
        // new current tab.
        rg_TabStrip.rg_CurrentIndex = at;
        rg_TabStrip.rg_LayoutTabs(nullptr, 0);
        if (!self || !target)
            return;
    }
    // Not forced, so a document already read keeps its text and only has its status bar and menu
    // marks refreshed.
    rg_LoadDocument(target, QString(), 0, 0);
}

// Changes the tab that is current in the strip, whatever the path says, so the caller must have
// that document in front. State 2 puts a star before the name, as in *a.txt.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_UpdateTabCaption(const QString& path, qint32 loadState)
{
    const qint32 tab = rg_TabStrip.rg_CurrentIndex;
    if (tab < 0 || tab >= rg_TabStrip.tabCount())
        return;
    const QString caption = (loadState == 2 ? QStringLiteral("*") : QString()) + shownName(path);
    rg_TabStrip.rg_SetTab(tab, caption, 0, 0, TabIconScale);
}

// Opens a list of paths. Empty paths, folders and paths that do not exist are passed over without
// a message.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_OpenFiles(const QStringList& paths)
{
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    qint32 first = -1;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const plat::FileInfo info = plat::statPath(paths[i]);
        if (paths[i].isEmpty() || !info.exists() || info.type == plat::FileType::Directory)
            continue;
        QString path = paths[i];
        // Layout is deferred for each tab and done once after the loop. Only the first path may
        // take over an untouched page, and only the tab activated at the end is read now.
        const qint32 index = rg_AddDocument(path, 1, i == 0 ? 1 : 0);
        if (!self)
            return;
        if (i == 0)
            first = index;
    }
    if (first >= 0)
        rg_ActivateTab(first, 1);
    else
        rg_TabStrip.rg_LayoutTabs(nullptr, 0);
    if (self)
        rg_LoadOrSaveSettings(1);
}

// Takes a document out of the list and the strip together, without asking and without choosing a
// new current tab. The index must be valid; it is not checked here.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::removeDocumentAt(qint32 index, qint32 deferLayout)
{
    rg_JiShiBenWenDang* document = rg_Documents[size_t(index)];
    rg_Documents.erase(rg_Documents.begin() + index);
    // With tab 3 current, removing tab 1 makes it 2, removing tab 3 gives -1 and removing tab 5
    // changes nothing.
    if (index < rg_CurrentIndex)
        --rg_CurrentIndex;
    else if (index == rg_CurrentIndex)
        rg_CurrentIndex = -1;
    // The remembered pointer is not a guarded one and would outlive the object.
    if (rg_RememberedDocument == document)
        rg_RememberedDocument = nullptr;
    // Its box may be the one whose event is being answered: both go once that is over.
    document->retire();
    document->deleteLater();
    rg_TabStrip.rg_RemoveTab(index, deferLayout);
}

// Decides whether a document may be closed. 1 means go on, because it was saved, needs no question
// or is gone; 0 means the user chose not to save; -1 means it has to stay open.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::askToSave(qint32 index, qint32 deferLayout, qint32 withCancel,
                                                        qint32 layoutBeforePrompt)
{
    if (index < 0 || index >= qint32(rg_Documents.size()))
        return 1;
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    const QPointer<rg_JiShiBenWenDang> document(rg_Documents[size_t(index)]);
    // With the menu item unticked, modified documents get 1 as well and are closed without a
    // question.
    if (!rg_TabMenu.isItemChecked(rg_YouJiBiaoQianCaiChanLei::AskOnClose) || document->rg_LoadState != 2)
        return 1;
    // The user sees the document the question is about. If it is in front already, the strip may
    // still show tabs removed with deferred layout, so it can be laid out first.
    if (index != rg_CurrentIndex)
        rg_ActivateTab(index, 1);
    else if (layoutBeforePrompt)
        rg_TabStrip.rg_LayoutTabs(nullptr, 0);
    // Events that ran meanwhile may have closed it already.
    if (!self || !document || document->isRetired())
        return 1;
    QString text =
        QStringLiteral("即将关闭的文档【") + shownName(document->rg_Path) + QStringLiteral("】已修改，是否保存？");
    if (withCancel)
        text += QStringLiteral("\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消");
    const int answer = plat::messageBox(promptOwner(), text, QStringLiteral("关闭文档"),
                                        (withCancel ? plat::MbYesNoCancel : plat::MbYesNo) | plat::MbIconQuestion);
    if (!self || !document || document->isRetired())
        return 1;
    if (answer == plat::IdCancel)
        return -1;
    // The remaining answer is No: the document may go and its changes are dropped.
    if (answer != plat::IdYes)
        return 0;
    // What could not be saved stays open, as for Cancel.
    const qint32 saved = rg_SaveDocument(document, 0, deferLayout, QString());
    if (!self)
        return -1;
    if (!document || document->isRetired())
        return 1;
    // 0 is a failed save and is explained; 2 means the user backed out and needs no message. Both
    // give -1, so answering Yes and then leaving the file dialog keeps the document open.
    if (saved == 0)
        showSaveFailure(document->rg_Path);
    return saved == 1 ? 1 : -1;
}

// Closes one document, the current one for -1, and returns what askToSave decided; an index out of
// range gives 1. With keepCurrent set no other tab is activated, and the caller has to do that
// after its last close.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_CloseDocument(qint32 index, qint32 keepCurrent, qint32 deferLayout,
                                                               qint32 withCancel, qint32 layoutBeforePrompt)
{
    if (index == -1)
        index = rg_CurrentIndex;
    if (index < 0 || index >= qint32(rg_Documents.size()))
        return 1;
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    const QPointer<rg_JiShiBenWenDang> document(rg_Documents[size_t(index)]);
    const qint32 result = askToSave(index, deferLayout, withCancel, layoutBeforePrompt);
    // When the document or the window went away during the prompt there is nothing left to remove,
    // which counts as closed.
    if (result == -1 || !self || !document || document->isRetired())
        return result == -1 ? -1 : 1;
    index = indexOfDocument(document);
    if (index < 0)
        return result;
    removeDocumentAt(index, deferLayout);
    if (!keepCurrent) {
        const qint32 count = qint32(rg_Documents.size());
        // After the removal this index names the next tab. Closing tab 1 of 5 shows the former tab
        // 2; closing tab 4 leaves 4 tabs and shows tab 3; closing the single tab gives -1 and
        // opens a new page.
        if (index < count) {
            rg_ActivateTab(index, 1);
        } else if (index - 1 < 0 || index - 1 >= count) {
            QString path;
            const qint32 added = rg_AddDocument(path, 0, 0);
            rg_ActivateTab(added, 1);
        } else {
            rg_ActivateTab(index - 1, 1);
        }
    }
    return result;
}

// Asks and closes in turn, so a cancel at the third document leaves the first two closed. Returns
// 1 if the window is gone, or on a cancel with abortOnCancel set; a cancel without it still
// returns 0.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_CloseAllDocuments(qint32 abortOnCancel)
{
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    rg_RememberedDocument = rg_GetCurrentDocument();
    // Going down from the end means that a removal does not shift the indices still to come.
    for (qint32 i = qint32(rg_Documents.size()) - 1; i >= 0; --i) {
        if (i >= qint32(rg_Documents.size()))
            continue;  // closed meanwhile
        // Neither the current tab nor the layout is handled per document; the last argument has
        // the strip brought up to date before a prompt is shown.
        const qint32 closed = rg_CloseDocument(i, 1, 1, 1, 1);
        if (!self)
            return 1;
        if (closed == -1) {
            if (abortOnCancel)
                return 1;
            break;
        }
    }
    if (!rg_Documents.empty()) {
        rg_UpdateAfterClose();
    } else {
        QString path;
        const qint32 added = rg_AddDocument(path, 0, 0);
        rg_ActivateTab(added, 1);
    }
    return 0;
}

// To be called before a run of closes that keep the current tab, with rg_UpdateAfterClose after
// it.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_RememberCurrentDocument()
{
    rg_RememberedDocument = rg_GetCurrentDocument();
}

// Returns to the remembered document if it is still open. Otherwise the last tab becomes current
// if none is, and if there is one already only the deferred layout is carried out.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_UpdateAfterClose()
{
    const qint32 at = indexOfDocument(rg_RememberedDocument);
    if (at >= 0)
        rg_ActivateTab(at, 1);
    else if (!rg_GetCurrentDocument() && !rg_Documents.empty())
        rg_ActivateTab(qint32(rg_Documents.size()) - 1, 1);  // some document is always current
    else
        rg_TabStrip.rg_LayoutTabs(nullptr, 0);
}

// --- loading, saving, status bar ---------------------------------------------------------------------

namespace {

// Why a file could not be read, for the message.
QString readFailureReason(const TextStatus& status, const QString& encoding)
{
    switch (status.read) {
    case plat::ReadStatus::Missing:
        return QStringLiteral("文件不存在");
    case plat::ReadStatus::NotRegularFile:
        return QStringLiteral("不是普通文件");
    case plat::ReadStatus::TooLarge:
        return QStringLiteral("文件大于 256 MB");
    case plat::ReadStatus::Unreadable:
        return QStringLiteral("无法读取：") + plat::lastErrorText();
    case plat::ReadStatus::Ok:
        // A read that succeeded leaves only the conversion as the cause, so this case goes on to
        // the text about the converter.
        break;
    }
    return QStringLiteral("没有能转换编码“") + encoding + QStringLiteral("”的转换器");
}

// Compares exactly, including case, so stored encoding names must use this spelling. Everything
// else, an empty name included, counts as a legacy charset.
bool isUnicodeName(const QString& encoding)
{
    return encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF-16") ||
           encoding == QLatin1String("UTF-16LE") || encoding == QLatin1String("UTF-16BE");
}

// The box's whole text, read in place.
QString boxText(rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box* box)
{
    using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;
    // The length is in bytes of UTF-8. The pointer refers to Scintilla's own memory and holds only
    // until the box changes, so the text is converted before anything else is sent.
    const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const auto* bytes = reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETCHARACTERPOINTER));
    return bytes ? textFromUtf8(QByteArrayView(bytes, length)) : QString();
}

// Writes the mark and the box's bytes from where they are. The box is read-only meanwhile, so
// that nothing moves its bytes while the write may wait for an answer.
plat::DocumentWrite writeBoxBytes(rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box* box, const plat::HeldDocument& target,
                                  const QByteArray& mark, plat::SaveOver over, plat::HeldDocument& saved)
{
    using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;
    // The write can wait for an answer and the box may be deleted meanwhile, so the flag is
    // restored only if it still exists.
    const QPointer<Box> guard(box);
    // The former state is kept because the box may have been read-only before, and it must stay so
    // afterwards.
    const long readOnly = box->SendScintilla(Box::SCI_GETREADONLY);
    box->SendScintilla(Box::SCI_SETREADONLY, 1);
    const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const auto* data = reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETCHARACTERPOINTER));
    // Both pieces are views: nothing is copied, and the mark and the box's memory must stay in
    // place until the write returns.
    const QByteArrayView pieces[] = {QByteArrayView(mark), QByteArrayView(data, length)};
    const plat::DocumentWrite written = plat::writeDocument(target, pieces, over, &saved);
    if (guard)
        box->SendScintilla(Box::SCI_SETREADONLY, (unsigned long)readOnly);
    return written;
}

}  // namespace

// Ticks one of the three line break items when the type is 0 to 2, and exactly one of the seven
// encoding items. UTF-8 with rg_Bom set ticks 20003 and clears 20002; a UTF-16 name without byte
// order counts as little endian.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::updateEncodingMarks(const rg_JiShiBenWenDang* document)
{
    const QString& name = document->rg_EncodingName;
    const bool bom = document->rg_Bom != 0;
    const bool utf16le = name == QLatin1String("UTF-16LE") || name == QLatin1String("UTF-16");
    rg_TabMenu.setItemChecked(20068, document->rg_LineBreakType == 0);
    rg_TabMenu.setItemChecked(20069, document->rg_LineBreakType == 1);
    rg_TabMenu.setItemChecked(20070, document->rg_LineBreakType == 2);
    rg_TabMenu.setItemChecked(20001, !isUnicodeName(name));
    rg_TabMenu.setItemChecked(20002, name == QLatin1String("UTF-8") && !bom);
    rg_TabMenu.setItemChecked(20003, name == QLatin1String("UTF-8") && bom);
    rg_TabMenu.setItemChecked(20026, utf16le && !bom);
    rg_TabMenu.setItemChecked(20004, utf16le && bom);
    rg_TabMenu.setItemChecked(20027, name == QLatin1String("UTF-16BE") && !bom);
    rg_TabMenu.setItemChecked(20005, name == QLatin1String("UTF-16BE") && bom);
}

// Fills the document's box from its file. An empty encoding means detect it; forced reads again
// over text already loaded. quiet leaves focus, status bar and menu marks alone, though a failed
// read still shows its message. Returns 1 when the box holds the document, also if it did before,
// and 0 otherwise.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_LoadDocument(rg_JiShiBenWenDang* document, const QString& encoding,
                                                              qint32 forced, qint32 quiet)
{
    Box* box = document ? document->rg_EditBox() : nullptr;
    if (!box)
        return 0;
    if (!quiet) {
        rg_TabMenu.setItemChecked(rg_YouJiBiaoQianCaiChanLei::WrapLines, box->SendScintilla(Box::SCI_GETWRAPMODE) == 2);
        box->setFocus();
    }
    if (document->rg_LoadState != 0) {
        if (!forced)
            return finishLoad(document, quiet);
        // A page without a file has nothing to read again, and going on would only mark its text
        // as unmodified.
        if (!existingPath(document->rg_Path))
            return 0;
    }
    qint64 exactBytes = -1;  // a legacy text read whole and exactly: the file's bytes
    // A new page skips this whole block: its box is made writable and its state becomes 1 without
    // a read.
    if (existingPath(document->rg_Path)) {
        const quint32 t0 = plat::tickCount();
        // An open that has taken half a second tells that it works: the busy cursor and, for the
        // page shown, "正在读入" with its path in the status bar, drawn at once (the open holds the
        // event loop). Checked between the pieces of the reading.
        bool working = false;
        const auto stillWorking = [&] {
            // The unsigned difference survives a wrap of the counter: from 4294967200 to 404 it is
            // 500, which is just enough to show the busy state. Once shown, it is not set again.
            if (working || quint32(plat::tickCount() - t0) < 500)
                return;
            working = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            if (!quiet && rg_StatusBar) {
                rg_StatusBar->setTimesAndPath({QStringLiteral("正在读入")}, plat::displayPath(document->rg_Path));
                rg_StatusBar->repaint();
            }
        };
        const auto doneWorking = [&] {
            // Override cursors stack, so each one set must be restored once. The exchange allows
            // this to run before an error message and again from the scope guard.
            if (std::exchange(working, false))
                QGuiApplication::restoreOverrideCursor();
        };
        const auto workingEnds = qScopeGuard(doneWorking);
        // The file as it is before it is read: a save goes to it, and asks first where the name then
        // leads elsewhere.
        const plat::HeldDocument held = plat::holdDocument(document->rg_Path);
        // What every successful read sets: the document takes the text's encoding and line breaks.
        const auto takeText = [&](const QString& name, bool mark, bool incomplete, bool crlf, bool lf, bool cr) {
            // Also goes back to 0 on a forced reread; the end of rg_LoadDocument sets it to 1.
            document->rg_LoadState = 0;
            document->rg_EncodingName = name;
            document->rg_Bom = mark ? 1 : 0;
            document->m_readIncomplete = incomplete;
            document->m_readPath = document->rg_Path;
            document->m_held = held;
            // A text with \r\n also contains \n and \r, so the pair is tested first. Mixed \r\n
            // and \n gives 0, \n alone 1, \r alone 2, and a text without line breaks 0.
            document->rg_LineBreakType = crlf ? 0 : lf ? 1 : cr ? 2 : 0;
            static constexpr long EolModes[] = {Box::SC_EOL_CRLF, Box::SC_EOL_LF, Box::SC_EOL_CR};
            box->SendScintilla(Box::SCI_SETEOLMODE, EolModes[document->rg_LineBreakType]);
        };
        // Unreadable is not empty: the document keeps what it had, and a box that never held
        // the file's text stays read-only, so no save can write it over the file.
        const auto unreadable = [&](const TextStatus& status, const QString& name) {
            // The normal cursor has to be back before a message box waits for the user.
            doneWorking();
            // State 0 means that the file's text never got into the box. A failed reread finds 1
            // or 2 here and leaves the earlier text editable.
            if (document->rg_LoadState == 0)
                box->SendScintilla(Box::SCI_SETREADONLY, 1);
            if (!quiet)
                rg_UpdateStatusBar(document, 0);
            plat::messageBox(promptOwner(),
                             QStringLiteral("读入失败：") + plat::displayPath(document->rg_Path) +
                                 QStringLiteral("\r\n") + readFailureReason(status, name),
                             QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
            return 0;
        };
        bool loaded = false;
        // Large files go into the box in pieces as they are read.
        if (plat::statPath(document->rg_Path).size >= LargeTextBytes) {
            // With wrapping on, the box would have to wrap again for the pieces that keep coming
            // in, so it is off while they are inserted.
            const bool wrapped = box->SendScintilla(Box::SCI_GETWRAPMODE) == 2;
            if (wrapped)
                box->SendScintilla(Box::SCI_SETWRAPMODE, 0);
            const LargeTextLoad large =
                loadLargeText(box, document->rg_Path, encoding, kMaxTextFileBytes, stillWorking);
            // Above 10485760 UTF-16 units wrapping stays off and the menu item is unticked to
            // match. In the other cases, a failed load included, the user's setting returns.
            if (wrapped && large.outcome == LargeTextLoad::Outcome::Loaded && large.units > 10485760)
                rg_TabMenu.setItemChecked(rg_YouJiBiaoQianCaiChanLei::WrapLines, false);
            else if (wrapped)
                box->SendScintilla(Box::SCI_SETWRAPMODE, 2);
            if (large.outcome == LargeTextLoad::Outcome::Failed) {
                TextStatus status;
                status.read = large.read;
                return unreadable(status, encoding);
            }
            // An outcome that is neither Failed nor Loaded leaves loaded false, and the file is
            // then read whole below.
            if (large.outcome == LargeTextLoad::Outcome::Loaded) {
                takeText(large.encoding, large.mark, large.undecodable, large.breaks.crlf, large.breaks.lf,
                         large.breaks.cr);
                // The file's size is taken as the saved size only if the bytes decoded without
                // loss; otherwise exactBytes stays at -1 and is not passed on.
                if (!large.undecodable && large.bytes > 0)
                    exactBytes = large.bytes;
                // Reading ends and display begins at namedAt: with a start at 1000, namedAt 1400
                // and now 1900, the status bar shows 400 and 500.
                document->rg_ReadTime = qint64(large.namedAt - t0);
                document->rg_DisplayTime = qint64(plat::tickCount() - large.namedAt);
                if (!quiet)
                    rg_UpdateStatusBar(document, 1);
                loaded = true;
            }
        }
        if (!loaded) {
            QString name = encoding;
            bool mark = false;
            TextStatus status;
            QByteArray block;
            QByteArray original;  // the bytes decoded from a legacy charset
            QString text;
            // Clean UTF-8 goes to the box as it is, without passing through UTF-16.
            QByteArray raw;
            qsizetype rawBegin = 0;
            qsizetype units = 0;
            bool direct = false;
            status.read = plat::readWholeFile(document->rg_Path, raw, kMaxTextFileBytes);
            stillWorking();
            if (status.read == plat::ReadStatus::Ok) {
                qint32 markLength = 0;
                QString detected = name;
                // Without a given encoding the bytes decide. If UTF-8 was given, its three mark
                // bytes still have to be found here, or they would enter the box as text.
                if (detected.isEmpty())
                    detected = rg_DetectEncoding(raw, false, markLength);
                else if (detected.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 &&
                         raw.startsWith("\xEF\xBB\xBF"))
                    markLength = 3;
                // The pieces are fed to a function that does nothing: this pass only checks the
                // bytes and counts the UTF-16 units they would make.
                CleanUtf8 clean;
                if (detected.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 &&
                    clean.feed(QByteArrayView(raw).sliced(markLength), [](QByteArrayView) {}) && clean.finish()) {
                    direct = true;
                    units = clean.units();
                    // The encoding may have been given in another case; the stored name needs the
                    // exact spelling that isUnicodeName and rg_SaveDocument compare with.
                    name = QStringLiteral("UTF-8");
                    mark = markLength != 0;
                    rawBegin = markLength;
                } else {
                    // Only a legacy charset may decode two byte sequences to one character; the
                    // Unicode ones lose bytes only as U+FFFD or lone surrogates.
                    if (!isUnicodeName(detected))
                        original = raw;
                    // raw goes in as the file's bytes and comes out as UTF-16 text. The copy in
                    // original shares its data only until raw changes, so it still holds the
                    // file's bytes for the check below.
                    rg_DecodeTextBytes(raw, QString(), name, mark, nullptr, QString(), &status);
                    stillWorking();
                    block = std::move(raw);
                    raw = QByteArray();
                }
            }
            // One test for both causes, a failed read and a failed conversion; readFailureReason
            // tells them apart.
            if (!status.ok())
                return unreadable(status, name);
            QByteArrayView lines;
            if (direct) {
                lines = QByteArrayView(raw).sliced(rawBegin);
            } else {
                // The units as they are: the loader has decided the mark already, so a U+FEFF or
                // U+FFFE at the start is text.
                text = QString(reinterpret_cast<const QChar*>(block.constData()), block.size() / 2);
                // Each form of the text is dropped once the next one exists, so that a large file
                // is not held as bytes, UTF-16 and UTF-8 at the same time.
                block = QByteArray();
                units = text.size();
            }
            // Not read whole: cut at a zero, bytes that did not decode, a lone surrogate (the box
            // holds UTF-8, which has no form for it), or bytes the text does not encode back to
            // (a legacy charset that decodes two sequences to one character).
            const auto incomplete = [&] {
                if (direct)
                    return false;
                // A replacement character that really stands in a decoded file counts as well. The
                // price is one more question when it is saved over.
                if (status.cutAtZero || text.contains(QChar(QChar::ReplacementCharacter)) || !text.isValidUtf16())
                    return true;
                // A legacy charset has no byte order mark: the text is all the bytes.
                return !isUnicodeName(name) && !encodesBackTo(text, name, original);
            };
            // Evaluated before original is released, since the comparison with the file's bytes
            // needs it.
            const bool readIncomplete = incomplete();
            original = QByteArray();
            takeText(name, mark, readIncomplete, direct ? lines.contains("\r\n") : text.contains(QLatin1String("\r\n")),
                     direct ? lines.contains('\n') : text.contains(QLatin1Char('\n')),
                     direct ? lines.contains('\r') : text.contains(QLatin1Char('\r')));
            document->rg_ReadTime = qint64(plat::tickCount() - t0);
            if (!quiet)
                rg_UpdateStatusBar(document, 1);
            const quint32 t1 = plat::tickCount();
            // The same limit as for large files, tested before the text goes in so that the box
            // does not wrap it first.
            if (box->SendScintilla(Box::SCI_GETWRAPMODE) == 2 && units > 10485760) {
                box->SendScintilla(Box::SCI_SETWRAPMODE, 0);
                rg_TabMenu.setItemChecked(rg_YouJiBiaoQianCaiChanLei::WrapLines, false);
            }
            QByteArray utf8;
            if (!direct) {
                utf8 = text.toUtf8();
                text = QString();
            }
            stillWorking();
            // Scintilla ignores SCI_SETTEXT on a read-only document, and an earlier failed read
            // may have left the box that way.
            box->SendScintilla(Box::SCI_SETREADONLY, 0UL);
            // Without this the whole inserted text would be kept as an undo step.
            box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 0UL);
            // QScintilla copies inserted text for its modification signal, which nothing here needs.
            const long mask = box->SendScintilla(Box::SCI_GETMODEVENTMASK);
            box->SendScintilla(Box::SCI_SETMODEVENTMASK, 0UL);
            // The message takes no length and stops at the zero that QByteArray keeps after its
            // data. A byte order mark is skipped through rawBegin.
            box->SendScintilla(Box::SCI_SETTEXT, 0UL, direct ? raw.constData() + rawBegin : utf8.constData());
            box->SendScintilla(Box::SCI_SETMODEVENTMASK, (unsigned long)mask);
            box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 1);
            utf8 = QByteArray();
            raw = QByteArray();
            document->rg_DisplayTime = qint64(plat::tickCount() - t1);
        }
    }
    box->SendScintilla(Box::SCI_SETREADONLY, 0UL);
    document->rg_LoadState = 1;
    document->textReplaced();
    if (exactBytes >= 0)
        document->knowSavedSize(exactBytes);
    box->SendScintilla(Box::SCI_SETSAVEPOINT);
    // After this, undo cannot go back beyond the text just loaded.
    box->SendScintilla(Box::SCI_EMPTYUNDOBUFFER);
    // A reread replaces modified text, so the star has to go. A first load does not come with
    // forced and leaves the caption to rg_AddDocument.
    if (forced)
        rg_UpdateTabCaption(document->rg_Path, 1);
    return finishLoad(document, quiet);
}

// The common end for a fresh read and for a document that was loaded already, which is how a tab
// switch refreshes the status bar and the menu.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::finishLoad(rg_JiShiBenWenDang* document, qint32 quiet)
{
    if (quiet)
        return 1;
    rg_UpdateStatusBar(document, 0);
    updateEncodingMarks(document);
    return 1;
}

// Writes the document to its file or to a chosen one. Returns 1 when saved or nothing had to be
// written, 0 on failure, with m_lastSaveError holding the reason if one is known, and 2 when the
// user declined. The document takes a new path, encoding and held file only after the write
// succeeded.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_SaveDocument(rg_JiShiBenWenDang* document, qint32 saveAs,
                                                              qint32 deferLayout, const QString& targetFolder)
{
    m_lastSaveError.clear();
    if (!document || !document->rg_EditBox())
        return 0;
    const QPointer<rg_JiShiBenWenDang> guard(document);
    // A tab that was never shown has an empty box. It is read first, or the copy would be empty
    // too.
    if (saveAs && document->rg_LoadState == 0)
        rg_LoadDocument(document, QString(), 0, 1);
    if (document->rg_LoadState == 0)
        return 1;
    // An unmodified file is not rewritten. An unmodified page without a file goes on and gets the
    // save dialog.
    if (!saveAs && document->rg_LoadState == 1 && existingPath(document->rg_Path))
        return 1;
    QString path = document->rg_Path;
    // A path the dialog or a save-as folder gives is the user's pick, looked at when it is written.
    const bool picked = saveAs || !existingPath(path);
    if (picked) {
        if (saveAs && !targetFolder.isEmpty()) {
            // With a target folder no dialog appears: the page 新页2 becomes 新页2.txt, and
            // freeTargetPath looks for a name that can be used in the folder.
            QString name = rg_GetFileName(path);
            if (!name.contains(QLatin1Char('.')))
                name += QStringLiteral(".txt");
            const rg_Velmora_MingLingJi::FreeName free = freeTargetPath(targetFolder, name);
            if (free.path.isEmpty()) {
                m_lastSaveError = rg_Velmora_MingLingJi::freeNameFailureText(free.end);
                return 0;
            }
            path = free.path;
        } else {
            const qint32 index = indexOfDocument(document);
            // The dialog asks about a document the user should see. Activating it runs events, so
            // the document is tested again before it is used.
            if (index != rg_TabStrip.rg_CurrentIndex)
                rg_ActivateTab(index, 1);
            if (!guard || document->isRetired())
                return 0;
            const QString title = (saveAs ? QStringLiteral("另存为") : QStringLiteral("保存")) +
                                  QStringLiteral("文档：") + shownName(document->rg_Path);
            if (!rg_AskSaveFileName(this, path, QStringLiteral("txt文件|*.txt|html文件|*.html|全部文件|*.*"), title))
                return 2;
            if (!guard || document->isRetired())
                return 0;
        }
    }
    // A document without an encoding name is saved under the name ANSI, which it keeps after a
    // successful write.
    QString encoding = document->rg_EncodingName.isEmpty() ? QStringLiteral("ANSI") : document->rg_EncodingName;
    const QString name = shownName(path);
    const auto confirm = [this](const QString& text) {
        return plat::messageBox(promptOwner(), text, QStringLiteral("保存文档"),
                                plat::MbYesNo | plat::MbIconQuestion) == plat::IdYes;
    };
    // A file the user may not write by its marks is not saved over without asking first (the save
    // would replace it whatever its mode says: only the folder's permission counts for that).
    if (const plat::FileInfo target = plat::statPath(path); target.isFile() && !plat::marksAllowWriting(target)) {
        const QString question = target.owner == ::geteuid()
                                     ? QStringLiteral("文件是只读的，仍然保存吗？")
                                     : QStringLiteral("文件属于其他用户且是只读的，仍然保存吗？");
        if (!confirm(question))
            return 2;
    }
    if (!guard || document->isRetired())
        return 0;
    // Never over a file that was not read whole without asking first.
    if (document->m_readIncomplete && path == document->m_readPath &&
        !confirm(
            QStringLiteral("文档【") + name +
            QStringLiteral("】没有完整读入（有无法解码的字节或空字符），保存会改变或截去原文件的内容。仍然保存吗？")))
        return 2;
    // The bytes come from one of three sources: UTF-8 straight from the box, a large text in the
    // system charset from encoded pieces, and the rest from a converted copy in bytes.
    Box* box = document->rg_EditBox();
    QByteArray bytes;
    // A large text in the system code page: encoded in pieces on several threads, read in place
    // and written piece after piece.
    std::vector<QByteArray> encodedPieces;
    bool encoded = false;
    // UTF-8: the box's bytes are written from where they are.
    const bool boxBytes = encoding == QLatin1String("UTF-8");
    QString text;
    if (boxBytes) {
        encoded = true;
    } else if (isSystemCharsetName(encoding) && box->SendScintilla(Box::SCI_GETTEXTLENGTH) >= LargeTextBytes) {
        const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
        const auto* data = reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETCHARACTERPOINTER));
        // A line feed byte never occurs inside a longer UTF-8 sequence, so cutting there cannot
        // split a character between two pieces.
        const std::vector<QByteArrayView> pieces = piecesAtLineFeeds(QByteArrayView(data, length), pieceCount());
        // Sized before the threads start: each writes its own slot and none makes the vector grow.
        encodedPieces.resize(pieces.size());
        // char rather than bool, because vector<bool> packs several flags into one byte and
        // threads writing neighbouring flags would disturb each other.
        std::vector<char> lossyPieces(pieces.size(), 0);
        forEachPiece(pieces.size(), [&](size_t i) {
            bool lossy = false;
            encodedPieces[i] = utf8ToSystemBytes(pieces[i], lossy);
            lossyPieces[i] = lossy ? 1 : 0;
        });
        // The losses are gathered over all pieces so that the user is asked once, before anything
        // is written.
        const bool lossy = std::find(lossyPieces.begin(), lossyPieces.end(), 1) != lossyPieces.end();
        if (lossy &&
            !confirm(QStringLiteral("文档【") + name + QStringLiteral("】中有 ") + encodingDisplayName(document) +
                     QStringLiteral(" 无法表示的字符，保存后会变成“?”。仍然保存吗？")))
            return 2;
        if (!guard || document->isRetired())
            return 0;
        encoded = true;
    } else {
        text = boxText(box);
    }
    // Unicode encodings and texts with a zero character pass this by and go to encodeTextForFile
    // below.
    if (!encoded && !isUnicodeName(encoding) && !text.contains(QChar(0))) {
        // Encoded once: the characters the charset lacks are known before anything is written.
        bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QString source = QStringLiteral("UTF-16LE");
        QString target = encoding;
        bool lossy = false;
        if (!rg_ConvertEncoding(bytes, source, target, 0, QString(), &lossy)) {
            m_lastSaveError = QStringLiteral("没有能转换编码“") + encoding + QStringLiteral("”的转换器");
            return 0;
        }
        if (lossy &&
            !confirm(QStringLiteral("文档【") + name + QStringLiteral("】中有 ") + encodingDisplayName(document) +
                     QStringLiteral(" 无法表示的字符，保存后会变成“?”。仍然保存吗？")))
            return 2;
        if (!guard || document->isRetired())
            return 0;
        if (document->rg_Bom)
            bytes.prepend(rg_GetEncodingBom(target, true));
        encoded = true;
    }
    if (!encoded && !encodeTextForFile(text, encoding, document->rg_Bom != 0, bytes)) {
        m_lastSaveError = QStringLiteral("没有能转换编码“") + encoding + QStringLiteral("”的转换器");
        return 0;
    }
    // Nothing after this reads the UTF-16 copy, so its memory is released before the write.
    text = QString();
    const QString folder = rg_GetParentPath(path);
    if (picked && !folder.isEmpty() && !plat::statPath(folder).isDir() &&
        !plat::makeFolderChain(plat::UserPath(folder))) {
        m_lastSaveError = plat::lastErrorText();
        return 0;
    }
    // The tab's own file is the one it read or last saved; a path just picked is looked at now.
    const plat::HeldDocument target =
        !picked && document->m_held.held && document->m_held.path == path ? document->m_held : plat::holdDocument(path);
    // Without a held target there is nothing to compare the name with at write time, so the save
    // ends here.
    if (!target.held) {
        m_lastSaveError = plat::lastErrorText();
        return 0;
    }
    plat::HeldDocument saved;
    // May run twice, so it leaves the encoded data as it is. The choice follows the source of the
    // bytes: box, pieces or single buffer.
    const auto write = [&](plat::SaveOver over) {
        if (boxBytes)
            return writeBoxBytes(box, target, rg_GetEncodingBom(encoding, document->rg_Bom != 0), over, saved);
        if (!encodedPieces.empty()) {
            const std::vector<QByteArrayView> pieces(encodedPieces.begin(), encodedPieces.end());
            return plat::writeDocument(target, pieces, over, &saved);
        }
        const QByteArrayView piece(bytes);
        return plat::writeDocument(target, {&piece, 1}, over, &saved);
    };
    // The first attempt may replace only the file that was held, so a file put in its place
    // meanwhile is reported as Changed and not overwritten.
    plat::DocumentWrite written = write(plat::SaveOver::HeldFile);
    if (written == plat::DocumentWrite::Changed) {
        // The name leads to another file now, or through a link that was not there, or to nothing:
        // what is at the name is replaced only when the user says so, and never written through.
        if (!confirm(QStringLiteral("文件已被其他程序替换或移走，仍然保存吗？")))
            return 2;
        if (!guard || document->isRetired())
            return 0;
        written = write(plat::SaveOver::EntryAtName);
    }
    // Tested after both attempts, and apart from the general failure below because it has its own
    // message.
    if (written == plat::DocumentWrite::FolderChanged) {
        m_lastSaveError = QStringLiteral("所在文件夹已被其他程序替换或移走，没有保存");
        return 0;
    }
    // A second Changed ends here as well: the user is not asked again.
    if (written != plat::DocumentWrite::Written) {
        m_lastSaveError = plat::lastErrorText();
        return 0;
    }
    // The file holds the text now: a sync that failed after it is a warning, never a failed save.
    const QString syncError = plat::lastWriteSynced() ? QString() : plat::lastErrorText();
    // Only a written file becomes the document's: after a failed save-as the next save still goes
    // to the file the tab names.
    if (path != document->rg_Path) {
        document->rg_Path = path;
        rg_RecentFiles << path;
    }
    // For a document that had no encoding name this stores ANSI, the name used for the conversion
    // above.
    document->rg_EncodingName = encoding;
    document->m_readIncomplete = false;
    // The next plain save compares against the file just written and no longer against the one
    // first read.
    document->m_held = saved;
    if (!document->boxVisible())
        document->rg_LoadState = 1;
    const qint32 index = indexOfDocument(document);
    rg_TabStrip.rg_SetTab(index, shownName(path), deferLayout, rg_GetTabIcon(path), TabIconScale);
    box->SendScintilla(Box::SCI_SETSAVEPOINT);
    // Shown last, after the document, tab and box are up to date, because the message lets events
    // run and nothing is read from them afterwards.
    if (!syncError.isEmpty())
        plat::messageBox(promptOwner(),
                         QStringLiteral("已保存“%1”，但未能同步到磁盘（%2）。如果现在断电，保存的内容可能丢失。")
                             .arg(plat::displayPath(path), syncError),
                         QStringLiteral("信息:"), plat::MbOk | plat::MbIconWarning);
    return 1;
}

// UTF-8 with a mark reads as UTF-8 BOM. Without a stored name the system code page is named.
QString rg_DuoBiaoQianJiShiBenZhuChuangKouLei::encodingDisplayName(const rg_JiShiBenWenDang* document) const
{
    if (document->rg_EncodingName.isEmpty())
        return rg_GetCodePageName(plat::systemCodePage());
    return document->rg_EncodingName + (document->rg_Bom ? QStringLiteral(" BOM") : QString());
}

// With timingsOnly set, just the times and the path change. A running load uses this, because
// position, size and line count still describe the old text at that point.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_UpdateStatusBar(rg_JiShiBenWenDang* document, qint32 timingsOnly)
{
    if (!document || !rg_StatusBar)
        return;
    QStringList times;
    // A negative time means there is none to show. The display time is given only together with a
    // read time.
    if (document->rg_ReadTime >= 0) {
        times.append(QStringLiteral("读入 ") + rg_FormatDuration(document->rg_ReadTime));
        if (document->rg_DisplayTime >= 0)
            times.append(QStringLiteral("显示 ") + rg_FormatDuration(document->rg_DisplayTime));
    }
    rg_StatusBar->setTimesAndPath(times, plat::displayPath(document->rg_Path));
    if (timingsOnly)
        return;
    // Indexed by rg_LoadState and rg_LineBreakType; the clamps below keep a value outside 0 to 2
    // from reading past the arrays.
    static const QString States[] = {QStringLiteral("未加载"), QStringLiteral("未修改"), QStringLiteral("已修改")};
    static const QString Breaks[] = {QStringLiteral("Win(\\r\\n)"), QStringLiteral("Unix(\\n)"),
                                     QStringLiteral("Mac(\\r)")};
    // The six texts follow the first six entries of StatusPartsAtCreation. The seventh field is
    // not among them.
    rg_StatusBar->setFieldTexts({QStringLiteral("位置") + QString::number(document->rg_CaretPosition) +
                                     QStringLiteral(", 列位置") + QString::number(document->rg_CaretColumn),
                                 States[std::clamp(document->rg_LoadState, 0, 2)],
                                 Breaks[std::clamp(document->rg_LineBreakType, 0, 2)],
                                 rg_FormatLargeCount(document->savedSize()) + QStringLiteral("字节"),
                                 QStringLiteral("共") + QString::number(document->rg_LineCount) + QStringLiteral("行"),
                                 encodingDisplayName(document)});
}

// --- first show and window messages ------------------------------------------------------------------

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_InitOnFirstShow()
{
    // The title set in the constructor holds a placeholder for the version: an embedded editor
    // cuts it out, a separate one has it filled in.
    if (rg_Embedded) {
        setWindowTitle(windowTitle().remove(QStringLiteral(" v[版本名称]")));
    } else {
        // winId creates the native window if there is none yet, so a handle can be recorded before
        // the window is shown.
        rg_RecordActiveWindowHandle(qint64(winId()));
        rg_FillCaptionVersion(this);
    }
    // Has to come before any file is opened, because rg_OpenFiles ends by storing the settings and
    // would overwrite the saved ones with defaults.
    rg_LoadOrSaveSettings(0);
    if (!rg_StartupPaths.isEmpty()) {
        rg_TabStrip.rg_LayoutEnabled = 1;
        rg_OpenFiles(rg_StartupPaths);
    } else {
        QString path;
        rg_AddDocument(path, 0, 0);
        rg_TabStrip.rg_LayoutEnabled = 1;
        // The page just added is the first document, so its index is 0.
        rg_ActivateTab(0, 0);
    }
    if (rg_Embedded)
        rg_TabMenu.setItemDisabled(rg_YouJiBiaoQianCaiChanLei::FileAssociation, true);
    // Resizes up to now may have been dropped while layout was switched off, so the controls get
    // their places here.
    rg_ArrangeLayout();
    return 0;
}

// Takes paths passed to the window in message 1991 and opens them. The result is 0 in all cases,
// so the sender cannot learn from it whether a file was opened.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_HandleWindowMessage(qint32 message, qint64 wParam, qint64 lParam)
{
    if (message != 1991)
        return 0;
    QString text;
    rg_TakePassedText(qint32(wParam), lParam, text);
    if (text.isEmpty())
        return 0;
    QStringList paths;
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    // Splitting at single characters turns a.txt\r\nb.txt into three pieces with an empty one in
    // the middle, which is dropped. Trimming also removes blanks around a path.
    for (const QString& piece : text.split(lineEnds)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            paths << trimmed;
    }
    rg_OpenFiles(paths);
    return 0;
}

// --- menus, commands, keys, settings -----------------------------------------------------------------

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_UpdateMenuCaptions()
{
    // Layout stays off from here until rg_InitOnFirstShow, so tabs and boxes are not arranged
    // before the controls exist.
    rg_TabStrip.rg_LayoutEnabled = 0;
    // The system code page is known only at run time, so both captions are built from its name
    // here and always agree.
    const QString name = QStringLiteral("ANSI (") + rg_GetCodePageName(plat::systemCodePage()) + QStringLiteral(")");
    rg_TabMenu.setItemCaption(rg_YouJiBiaoQianCaiChanLei::AnsiEncoding, name);
    rg_TabMenu.setItemCaption(rg_YouJiBiaoQianCaiChanLei::ReloadAsAnsi, QStringLiteral("重新读入按 ") + name);
}

}  // namespace rg_Quorin_app
