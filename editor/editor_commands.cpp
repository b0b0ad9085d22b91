// The editor's command dispatcher: every item of its two pop-up menus, the shortcuts and the
// recent-file items arrive here by id and act on the current document or on the window.
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "engine/encodings.h"
#include "pickers/input_box.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/ui/font_service.h"
#include "tree/folder_browse.h"
#include "util/date_time.h"
#include "util/path_commands.h"
#include "util/shell_commands.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/save_file_dialog.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <optional>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;
using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder;

namespace {

// Most message boxes raised in this part of the editor share this caption, save failures included.
const QString InfoCaption = QStringLiteral("信息:");
// The name is fixed, so each preview overwrites the one before, and its .html ending is what lets
// the shell choose a browser.
const QString PreviewFileName = QStringLiteral("浏览器查看.html");
// The preview holds the document's text, which may be private: it lives in a folder of the program
// folder that only the user can enter.
const QString PreviewFolderName = QStringLiteral("预览");
// Printing uses this font whatever font the edit box shows; fontFromDescription reads the text.
const QString PrintFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
// Captions and patterns alternate, separated by "|", and qtNameFilters turns them into Qt's form.
// An entry needs both halves, or the ones after it pair up wrongly.
const QString OpenFilter =
    QStringLiteral("常见文件(*.htm;*.html;*.txt;*.ini;*.css;*.js)|*.htm;*.html;*.txt;*.ini;*.css;*.js|"
                   "常见源码文件(*.log;*.h;*.cpp;*.c;*.cs;*.vbs;*.bat;*.cmd;*.py;*.php;*.asp;*.jsp;*.do)|"
                   "*.log;*.h;*.cpp;*.c;*.cs;*.vbs;*.bat;*.cmd;*.py;*.php;*.asp;*.jsp;*.do|全部文件(*.*)|*.*");

// The text describes the rules that the check items 20040, 20059, 20060 and 20061 switch on and
// off, and it quotes two menu captions. A change of those rules or captions has to be repeated
// here.
const QString EvaluationHelp = QStringLiteral(
    "当某一行输入回车键或等号（="
    "）时，软件会自动对该行的数值表达式进行运算并在表达式尾部给出运算结果。\r\n\r\n支持复杂的多联优先级表达式，支持的运"
    "算符号：加+ 减- 乘* 除/ 求余% 整除\\ 幂数^ "
    "平方根&\r\n可以在任何位置加括号()提高运算优先级。其中乘的默认符号是*，你还可以使用×或字母x来代表*"
    "\r\n\r\n【回车键位置】\r\n当按下回车键时：如果是在行头则不会运算；如果是在行中，运算后不会出现换行；如果是在行尾，"
    "运算后根据菜单设置[行尾回车禁止换行]"
    "决定是否出现换行。\r\n\r\n如果在按下回车键时不想触发运算，可以按住Ctrl键再回车，在菜单设置[Ctrl回车禁止运算]"
    "。\r\n\r\n【错误表达式】\r\n如果输入的表达式不符合标准，则不会触发运算。比如表达式中有汉字、字母或其它非数字、非运"
    "算符号。这也能确保不会对正常文字进行运算。\r\n\r\n【长度限制】\r\n内部自动限制运算表达式最多一万个字符，避免对超长"
    "文本进行表达式标准判定而影响反应体验。");

const QString Explanation =
    QStringList{
        QStringLiteral(
            "做这个记事本，是因为我用过的文本编辑软件，要么有些编码的文件会读成乱码，要么太过臃肿、打开缓慢。"),
        QStringLiteral("所以它追求的是简单、反应快、编码识别强；万一哪个文件的编码读错了，可以在标签页上点右键，选择按"
                       "其它编码重新读入。"),
        QStringLiteral("定位就是系统记事本的多标签加强版本，打开文本速度也是极快的。"),
        QStringLiteral("加入了本人长期使用文本编辑需要的一些小功能，如打开文件夹、浏览器查看"),
        QStringLiteral("尤其是数值表达式回车或="
                       "号自动运算结果（也可F2键运算选中的文本），表达式支持复杂连续的加减乘除等运算符和括号"
                       "优先级，比如 1+2/(5-6)*1.2=-1.4"),
        QStringLiteral("还有查找替换功能的强化，是其它文本编辑软件所无法比拟的。"),
        QStringLiteral("如果要保存为其它编码，直接右键标签页切换编码再保存或另存为。"),
        QStringLiteral("后续还会进一步优化。"),
    }
        .join(QStringLiteral("\r\n\r\n"));

struct EncodingItem {
    qint32 id;
    const char* name;
    qint32 bom;
};
// One encoding name can appear twice, told apart by the mark alone: 20002 gives "UTF-8" with bom
// 0, 20003 the same name with bom 1. Both fields must therefore be set on the document together.
constexpr EncodingItem EncodingItems[] = {
    {20001, "ANSI", 0},     {20002, "UTF-8", 0},    {20003, "UTF-8", 1},    {20026, "UTF-16LE", 0},
    {20004, "UTF-16LE", 1}, {20027, "UTF-16BE", 0}, {20005, "UTF-16BE", 1},
};

struct ReloadItem {
    qint32 id;
    const char* encoding;
};
// These items name only an encoding and no byte order mark, because they read the file again,
// while the items above change how the document is written.
constexpr ReloadItem ReloadItems[] = {{20007, "ANSI"}, {20008, "UTF-8"}, {20010, "UTF-16LE"}, {20011, "UTF-16BE"}};

struct InsertItem {
    qint32 id;
    const char16_t* before;  // a date template for the first three
    const char16_t* after;
};
constexpr InsertItem DateItems[] = {
    {20050, u"[年]/[月]/[日]", u""}, {20051, u"[时]:[分]:[秒]", u""}, {20052, u"[年]/[月]/[日] [时]:[分]:[秒]", u""}};
// The selected text goes between the two halves: with "x" selected, 20055 inserts <p>x</p>, and
// 20053 puts the selection inside the src attribute. With nothing selected the halves simply meet.
constexpr InsertItem CodeItems[] = {
    {20053, u"<img src=\"", u"\"  alt=\"\"  title=\"\">"},
    {20054, u"<a href=\"\"  target=\"_blank\">", u"</a>"},
    {20055, u"<p>", u"</p>"},
};

// Options that are saved with the settings as soon as they change.
constexpr qint32 SavedOptions[] = {20030, 20033, 20040, 20060, 20059, 20061};

// A folder does not count as a file here, and an empty path, which a tab may have, is refused
// before the disk is asked.
bool existingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const plat::FileInfo info = plat::statPath(path);
    return info.exists() && !info.isDir();
}

}  // namespace

// Shows the path and, below it, the reason held in m_lastSaveError. The reason must be set before
// the call; when it is empty the message names only the path.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::showSaveFailure(const QString& path)
{
    QString text = QStringLiteral("保存失败：") + plat::displayPath(path);
    if (!m_lastSaveError.isEmpty())
        text += QStringLiteral("\r\n") + m_lastSaveError;
    plat::messageBox(promptOwner(), text, InfoCaption, plat::MbOk | plat::MbIconWarning);
}

// Gives a name in the folder that is free both on disk and among the open tabs. The probe adds the
// second test, comparing the joined path with each document's rg_Path exactly, letter case
// included.
rg_Velmora_MingLingJi::FreeName rg_DuoBiaoQianJiShiBenZhuChuangKouLei::freeTargetPath(const QString& folder,
                                                                                      const QString& name) const
{
    // A document whose file is not there (yet or any more) names its path too: two tabs must never
    // name one file.
    rg_Velmora_MingLingJi::FreeNameProbe probe;
    probe.alsoTaken = [this](const QString& path) {
        for (const rg_JiShiBenWenDang* document : rg_Documents) {
            if (document->rg_Path == path)
                return true;
        }
        return false;
    };
    return rg_Velmora_MingLingJi::freeNameBeside(plat::joinPath(folder, name), probe);
}

// The panel's window is made on the first find command of any kind, so every case below can rely
// on its boxes and buttons existing.
void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::runFindCommand(qint32 id)
{
    rg_ChaZhaoTiHuanMianBanLei& panel = rg_FindPanel;
    const bool created = !panel.hasWindow();
    if (created)
        panel.createPanelWindow(this, 0, height(), width(), rg_ScaleByDpi(rg_ChaZhaoTiHuanMianBanLei::DesignHeight));
    switch (id) {
    case 20072:
        // This item toggles the panel, but one created just now is shown in any case, so that the
        // first use never hides it.
        panel.setShown(created || panel.isHidden());
        rg_ArrangeLayout();
        break;
    case 20036:
    case 20071: {
        // The selection goes to the find box for both ids, even for 20071, where the focus then
        // goes to the replace box. An empty selection leaves the earlier search text in place.
        const Box* box = rg_GetCurrentEditBox();
        const QString selected = box ? box->rg_GetSelectedText() : QString();
        if (!selected.isEmpty())
            rg_ChaZhaoTiHuanMianBanLei::setBoxText(panel.rg_FindBox, selected);
        QPlainTextEdit* focused = id == 20036 ? panel.rg_FindBox : panel.rg_ReplaceBox;
        panel.setShown(true);
        focused->setFocus(Qt::ShortcutFocusReason);
        focused->selectAll();
        focused->ensureCursorVisible();
        rg_ArrangeLayout();
        break;
    }
    // Searching onwards runs the panel's own button handler, so the shortcut and a click take the
    // same path. The panel is not asked to show itself here.
    case 20037:
        panel.rg_HandleButtonClick(&panel.rg_FindNextButton, 0);
        break;
    case 20038:
        panel.rg_HandleButtonClick(&panel.rg_FindPreviousButton, 0);
        break;
    default:
        break;
    }
}

// The window test comes first because there is no panel before the first find command. Escape
// relies on this answer: command 20072 toggles, so sending it with the panel closed would open it.
bool rg_DuoBiaoQianJiShiBenZhuChuangKouLei::findPanelVisible() const
{
    return rg_FindPanel.hasWindow() && !rg_FindPanel.isHidden();
}

// Looks the id up in the tables first, then in the switch, and returns 0 on every path. The
// document and its box are fetched once at the start and either may be null, so each case tests
// what it uses.
qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_ExecuteMenuCommand(QObject* source, qint32 unused, qint32 id)
{
    Q_UNUSED(source)
    Q_UNUSED(unused)
    if (commandFilterForTesting && commandFilterForTesting(id))
        return 0;
    // Dialogs, messages and closing tabs can run events in which this window is destroyed. The
    // pointer then turns null, and the cases that wait test it before they touch a member again.
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    rg_JiShiBenWenDang* document = rg_GetCurrentDocument();
    Box* box = document ? document->rg_EditBox() : nullptr;
    // Flips the check mark and returns the new state, which callers pass on to the box or the
    // settings.
    const auto toggle = [this](qint32 item) {
        const bool checked = !rg_TabMenu.isItemChecked(item);
        rg_TabMenu.setItemChecked(item, checked);
        return checked;
    };

    for (const EncodingItem& item : EncodingItems) {
        if (item.id != id)
            continue;
        if (!document)
            return 0;
        document->rg_EncodingName = QString::fromLatin1(item.name);
        document->rg_Bom = item.bom;
        updateEncodingMarks(document);
        // The text itself has not changed, so the box reports no departure from its save point.
        // The modified state has to be set by hand, here and in the tab caption.
        document->rg_LoadState = 2;
        rg_UpdateTabCaption(document->rg_Path, 2);
        rg_UpdateStatusBar(document, 0);
        return 0;
    }
    for (const ReloadItem& item : ReloadItems) {
        if (item.id == id) {
            if (document)
                rg_LoadDocument(document, QString::fromLatin1(item.encoding), 1, 0);
            return 0;
        }
    }
    for (const InsertItem& item : DateItems) {
        if (item.id == id) {
            if (box)
                box->rg_InsertText(rg_FormatDateTime(QString::fromUtf16(item.before), 0));
            return 0;
        }
    }
    for (const InsertItem& item : CodeItems) {
        if (item.id == id) {
            if (box)
                box->rg_InsertText(QString::fromUtf16(item.before) + box->rg_GetSelectedText() +
                                   QString::fromUtf16(item.after));
            return 0;
        }
    }
    for (qint32 option : SavedOptions) {
        if (option == id) {
            // The mark must change before the save, because saving takes the states from the menu.
            // The same call also greys 20059 and 20061 when 20040 is off.
            toggle(id);
            rg_LoadOrSaveSettings(1);
            return 0;
        }
    }

    switch (id) {
    case 20025:
        if (box) {
            // The caret is kept as a byte position, not a character count, so after a file changed
            // on disk it may stand at other text.
            const long caret = box->SendScintilla(Box::SCI_GETCURRENTPOS);
            rg_LoadDocument(document, QString(), 1, 0);
            // The window is tested first, then the document is asked whether it still has a box;
            // only then is the box pointer taken before the load used again.
            if (self && document->rg_EditBox())
                box->rg_SetSelection(int(caret), int(caret));
        }
        break;
    case 20068:
    case 20069:
    case 20070: {
        if (!box)
            break;
        // The ids are consecutive in the order of rg_LineBreakType and EolModes: 20069 gives 1,
        // which is "\n" and SC_EOL_LF. Reordering one of them breaks the others.
        const qint32 type = id - 20068;
        if (document->rg_LineBreakType == type)
            break;
        document->rg_LineBreakType = type;
        static constexpr long EolModes[] = {Box::SC_EOL_CRLF, Box::SC_EOL_LF, Box::SC_EOL_CR};
        // The mode governs only line breaks typed from now on; SCI_CONVERTEOLS below changes those
        // already in the text.
        box->SendScintilla(Box::SCI_SETEOLMODE, EolModes[type]);
        for (qint32 item = 20068; item <= 20070; ++item)
            rg_TabMenu.setItemChecked(item, item - 20068 == type);
        box->SendScintilla(Box::SCI_CONVERTEOLS, box->SendScintilla(Box::SCI_GETEOLMODE));
        break;
    }
    case 20013:
        rg_CloseDocument(-1, 0, 0, 0, 0);
        break;
    case 20014:
    case 20015:
    case 20016: {
        rg_RememberCurrentDocument();
        const qint32 current = rg_CurrentIndex;
        const qint32 last = qint32(rg_Documents.size()) - 1;
        // With five tabs and tab 2 current, 20014 closes 1 and 0, 20015 closes 4 and 3, and 20016
        // closes 4, 3, 1 and 0. Going downwards matters: closing a tab shifts only those above it,
        // so the indices still to come stay right.
        const qint32 from = id == 20014 ? current - 1 : last;
        const qint32 to = id == 20015 ? current + 1 : 0;
        for (qint32 i = from; i >= to; --i) {
            if (id == 20016 && i == current)
                continue;
            if (i >= qint32(rg_Documents.size()))
                continue;
            // A result of -1 ends the whole run, leaving the remaining tabs open. The window test
            // follows the call because the loop reads its list again.
            if (rg_CloseDocument(i, 1, 1, 1, 0) == -1 || !self)
                break;
        }
        // The window is brought up to date once after the loop, also when the run stopped early.
        if (self)
            rg_UpdateAfterClose();
        break;
    }
    case 20017:
        rg_CloseAllDocuments(0);
        break;
    case 20018:
    case 20021:
        if (document) {
            const QPointer<rg_JiShiBenWenDang> guard(document);
            // Only a result of 0 is reported as a failure. The document may have been retired or
            // deleted during the save, so it is tested before its path is read.
            if (rg_SaveDocument(document, id == 20021 ? 1 : 0, 0, QString()) == 0 && self && guard &&
                !document->isRetired())
                showSaveFailure(document->rg_Path);
        }
        break;
    case 20019:
    case 20022: {
        QString folder;
        // The common folder is asked for once, before anything is saved; an empty answer ends the
        // command with no file written.
        if (id == 20022) {
            folder = rg_BrowseForFolder(QStringLiteral("另存为全部文件到共同文件夹："),
                                        document ? rg_GetParentPath(document->rg_Path) : QString(), 0);
            if (!self || folder.isEmpty())
                break;
        }
        // A snapshot: a failed save's message runs events, and the list may change meanwhile.
        std::vector<QPointer<rg_JiShiBenWenDang>> all(rg_Documents.begin(), rg_Documents.end());
        for (const QPointer<rg_JiShiBenWenDang>& each : all) {
            if (!self)
                return 0;
            if (!each || each->isRetired())
                continue;
            const qint32 saved = rg_SaveDocument(each, id == 20022 ? 1 : 0, 1, folder);
            // A result of 2 stops the run, while 0 shows a message and goes on with the next
            // document, so one failed file does not keep the others from being saved.
            if (saved == 2)
                break;
            if (saved == 0 && self && each && !each->isRetired())
                showSaveFailure(each->rg_Path);
        }
        if (self)
            rg_TabStrip.rg_LayoutTabs(nullptr, 0);
        break;
    }
    case 20028: {
        const bool wrap = toggle(id);
        // In Scintilla 2 wraps between any characters and 0 does not wrap. The message goes to the
        // current box only.
        if (box)
            box->SendScintilla(Box::SCI_SETWRAPMODE, wrap ? 2 : 0);
        break;
    }
    case 20034:
        toggle(id);
        rg_LoadOrSaveSettings(1);
        // Saving the settings does not move the window; only loading them does. The new state is
        // therefore applied here as well.
        applyTopmost(rg_TabMenu.isItemChecked(id));
        break;
    case 20073:
        // Linux has no registry of file types: the item stays greyed and does nothing.
        break;
    case 20032: {
        QString path;
        const qint32 index = rg_AddDocument(path, 0, 0);
        rg_ActivateTab(index, 1);
        break;
    }
    case 20031: {
        qint32 first = -1;
        for (int i = 0; i < 10; ++i) {
            QString path;
            const qint32 index = rg_AddDocument(path, 1, 0);
            // Ten tabs are added, but only the first is activated, once all of them exist.
            if (first < 0)
                first = index;
        }
        rg_ActivateTab(first, 1);
        break;
    }
    case 20058: {
        QFileDialog dialog(this);
        // Qt wants this option set before other properties of the dialog are changed.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        showFileCellsInChinese(dialog);
        dialog.setWindowTitle(QStringLiteral("打开文件，可选多个："));
        dialog.setNameFilters(qtNameFilters(OpenFilter));
        const int answer =
            plat::runModal({plat::ModalKind::Window, &dialog, this, QPoint()}, [&] { return dialog.exec(); });
        const QStringList chosen = dialog.selectedFiles();
        if (self && answer == QDialog::Accepted && !chosen.isEmpty())
            rg_OpenFiles(chosen);
        break;
    }
    case 20036:
    case 20071:
    case 20072:
    case 20037:
    case 20038:
        runFindCommand(id);
        break;
    case 20065:
        if (document)
            document->rg_EvaluateSelection();
        break;
    case 20064:
    case 60004: {
        std::optional<QString> none;
        rg_ShowInputBox(QString(), id == 20064 ? EvaluationHelp : Explanation, QString(),
                        id == 20064 ? QString() : QStringLiteral("疑点说明"), none);
        break;
    }
    case 20056:
        if (box)
            box->rg_InsertText(QStringLiteral("<br>"));
        break;
    case 60007:
        if (document)
            plat::setClipboardText(plat::displayPath(document->rg_Path));
        break;
    case 20074:
        // No document, a tab without a file and a file that has since gone all end in the same
        // message.
        if (document && existingFile(document->rg_Path))
            rg_LocateInExplorer(document->rg_Path);
        else
            plat::messageBox(promptOwner(), QStringLiteral("请先保存文件再打开所在文件夹！"), InfoCaption,
                             plat::MbOk | plat::MbIconInformation);
        break;
    case 60001: {
        if (!box)
            break;
        const QString folder = plat::privateProgramFolder(PreviewFolderName);
        const QString path = plat::joinPath(folder, PreviewFileName);
        // The preview is written from the box, so unsaved edits show in it. A document without an
        // encoding name is written as "ANSI".
        QString encoding = document->rg_EncodingName.isEmpty() ? QStringLiteral("ANSI") : document->rg_EncodingName;
        // An older preview would show another document: nothing opens when this one is not written.
        if (!folder.isEmpty() &&
            rg_WriteTextInEncoding(box->text(), plat::OwnPath(path), encoding, document->rg_Bom != 0)) {
            rg_OpenWithShell(path);
        } else {
            // The system's error text is taken at once, before building the message can replace
            // it.
            m_lastSaveError = plat::lastErrorText();
            showSaveFailure(path);
        }
        break;
    }
    case 60008:
        if (box)
            plat::messageBox(promptOwner(), QStringLiteral("全文字数：") + QString::number(box->text().size()),
                             InfoCaption, plat::MbOk);
        break;
    case 20047: {
        if (!box)
            break;
        // The printer is created on first use and kept by the window, so the choices made in the
        // dialog are there for the next print.
        if (!rg_Printer)
            rg_Printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(rg_Printer.get(), this);
        const int answer =
            plat::runModal({plat::ModalKind::Window, &dialog, this, QPoint()}, [&] { return dialog.exec(); });
        if (!self || answer != QDialog::Accepted || !document->rg_EditBox())
            break;
        QTextDocument text;
        // A plain copy of the text is printed, in the print font and without the box's colours or
        // styles.
        text.setDefaultFont(plat::ui::fontFromDescription(PrintFont));
        text.setPlainText(box->text());
        text.print(rg_Printer.get());
        break;
    }
    case 60003: {
        const QString address = homePageAddress();
        // The address comes from stored settings, so only web addresses reach the shell; other
        // text, empty included, does nothing.
        if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            rg_OpenWithShell(address);
        break;
    }
    default:
        // Recent files use 60000 and ids from 60101 on, leaving those between for the fixed items
        // above. The map is filled when the menu is shown; an unknown id gives an empty path, and
        // a file may have gone since, so existence is asked again.
        if (id >= 60000) {
            const QString path = rg_RecentMenuMap.value(id);
            if (plat::pathExists(path))
                rg_OpenFiles({path});
        }
        break;
    }
    return 0;
}

// A missing entry gives an empty text, for which the pop-up menu greys item 60003. Trimming makes
// an entry of blanks count as empty too.
QString rg_DuoBiaoQianJiShiBenZhuChuangKouLei::homePageAddress()
{
    return rg_SharedControlStateStore
        .rg_GetRawText(QStringLiteral("品牌横幅"), QStringLiteral("记事本主页地址"), QString())
        .trimmed();
}

}  // namespace rg_Quorin_app
