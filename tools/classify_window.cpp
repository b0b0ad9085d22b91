/*
 * Sorts files into new places by filling a path template for each one and then copying or moving
 * it there, or merely listing the result in a rehearsal. A start button leads through startOrStop,
 * which checks the input, to runClassify, which reads the options once and takes the files from a
 * folder walk or from the main window's result list. Both sources end in rg_ClassifyFiles, whose
 * loop expands the template, hands the transfer to classifyOne and keeps the counts that the batch
 * and sequence tags read. The loop lets window events run between files, so a stop works through
 * the walk's m_stopFlag, and code that resumes after such a point first checks that the window
 * still exists. Settings are synced through a shared store when the window is created and again
 * when it is destroyed.
 */
#include "tools/classify_window.h"

#include "app/main_window.h"
#include "app/result_run.h"
#include "app/startup.h"
#include "app/window_building.h"
#include "controls/control_state_store.h"
#include "engine/dir_listing.h"
#include "engine/encodings.h"
#include "engine/fast_finder.h"
#include "pickers/input_box.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "tree/folder_browse.h"
#include "util/path_commands.h"
#include "util/shell_commands.h"
#include "util/text_commands.h"
#include "util/text_helpers.h"
#include "util/ui/ask_text.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <optional>
#include <utility>

namespace rg_Quorin_app {

namespace {

using namespace rg_Velmora_MingLingJi;

// A value taken from a name never climbs out of the folder the template names: a value that would
// be a path component "." or "..", or holds a separator, becomes "_". The path variables keep their
// separators, and any such component of theirs becomes "_".
bool climbs(QStringView part) { return part == u"." || part == u".."; }

// A plain variable is replaced as a whole: a keyword "a/b" gives "_", not "a_b", while "a..b"
// passes because just the exact components "." and ".." count. A path variable is treated part by
// part, so "/a/../b" becomes "/a/_/b".
QString safeValue(const QString& name, const QString& value)
{
    // These names must match the ones variableValue answers with a path of several levels. A path
    // variable added there but not here would have its whole value turned into "_" as soon as it
    // holds a separator.
    static const QStringList pathVariables{
        QStringLiteral("父路径"), QStringLiteral("父父路径"), QStringLiteral("父父父路径"), QStringLiteral("父段"),
        QStringLiteral("父父段"), QStringLiteral("父父父段"), QStringLiteral("父段子")};
    if (!pathVariables.contains(name))
        return climbs(value) || value.contains(u'/') ? QStringLiteral("_") : value;
    // Empty parts are kept by the split, so the leading "/" of an absolute path is still there
    // after the join.
    QStringList parts = value.split(u'/');
    for (QString& part : parts) {
        if (climbs(part))
            part = QStringLiteral("_");
    }
    return parts.join(u'/');
}

// Also the title that runClassify puts back after a run, since the loop shows its progress in the
// window title.
const QString kCaption = QStringLiteral("文件归类 - 使用变量构建动态归类路径（新文件路径） - 可快速拖入文件夹");
// The two start captions are needed twice: when the buttons are made, and when runClassify
// restores the caption that the progress text replaced.
const QString kCopyCaption = QStringLiteral("开始复制归类");
const QString kMoveCaption = QStringLiteral("开始移动归类");
const QString kInfoTitle = QStringLiteral("信息:");
// This text takes the place of [关键字] in the new path, so files without a match gather under one
// name. A separator in it would make safeValue reduce it to "_".
const QString kNoKeyword = QStringLiteral("没有关键字匹配");
const QString kFont13 = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
const QString kFont15 = QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0");
constexpr qint32 kVarColor = 0x750043;
constexpr qint32 kChooseColor = 0x004386;
constexpr qint32 kStartColor = 0x008000;

QString varTip(const QString& text) { return text + QStringLiteral("。点击可以插入变量到归类路径"); }

const QString kExamplePath = QStringLiteral("完整路径如'/一级/二级/三级/主名.扩展名'，");

// A variable button: a click inserts its tag into the template.
void makeTagButton(rg_VelmoraAnNiu1& button, QWidget* parent, int x, int y, int w, int h, int id,
                   const QString& caption, qint32 theme, const QString& tip)
{
    // rg_HandleButtonClick recognises a tag button by this property alone and builds the inserted
    // text from the caption, so a new tag needs no branch of its own there.
    button.setProperty(rg_WenJianGuiLeiChuangKouLei::InsertTagProperty, 1);
    makeButton(button, parent, x, y, w, h, id, caption, theme, tip);
}

void setButtonEnabled(rg_VelmoraAnNiu1& button, bool enabled)
{
    button.rg_VisualState = enabled ? rg_VelmoraAnNiu1::Normal : rg_VelmoraAnNiu1::Disabled;
    button.rg_Redraw();
}

// Lines of a tag text: cut at every CR and LF, trimmed, empty lines dropped.
QStringList tagLines(const QString& text) { return rg_VelmoraShuRuKuangLei::splitCommandLines(text); }

// "/" runs become one: a template's own separator next to a value that starts or ends with one
// ("[父路径]/[文件名]" of "/a.txt") would otherwise double it.
QString collapseSeparators(const QString& path)
{
    // The test looks at the last character already written, not at the previous input character,
    // so a run of any length shrinks to one: "/x///a.txt" gives "/x/a.txt".
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out.append(c);
    }
    return out;
}

// Compares identity, not spelling: two paths name the same entry when device and inode agree,
// which also holds for two hard links to one file. Missing entries and ones of unknown type
// compare as different, because their numbers prove nothing.
bool sameEntry(const plat::FileInfo& a, const plat::FileInfo& b)
{
    return a.exists() && b.exists() && a.type != plat::FileType::Unknown && b.type != plat::FileType::Unknown &&
           a.device == b.device && a.inode == b.inode;
}

}  // namespace

rg_WenJianGuiLeiChuangKouLei::rg_WenJianGuiLeiChuangKouLei() { rg_InitMembers(); }

rg_WenJianGuiLeiChuangKouLei::~rg_WenJianGuiLeiChuangKouLei()
{
    // The owner goes with its window still open (the program ends): the settings are kept as a
    // close would keep them.
    if (hasWindow())
        rg_OnDestroyed();
    detachEvents();
}

// Sets the run state to zero and ties the walk to this window. The walk reports the files of a
// folder through the bound callback, so classification goes on while the walk is still under way,
// not after it has gathered a full list.
void rg_WenJianGuiLeiChuangKouLei::rg_InitMembers()
{
    rg_MoveMode = rg_ProcessedCount = rg_ClassifiedCount = rg_BatchNumber = 0;
    rg_BatchSize = rg_DryRun = rg_CountLimit = 0;
    rg_ClassifyWalk.m_stopFlag = 0;
    rg_ClassifyWalk.m_maxDepth = 0;
    rg_ClassifyWalk.m_namesMode = 1;
    rg_ClassifyWalk.rg_FolderFilesListed.bind(
        this, [this](rg_VelmoraBianLiZiMuLuLei& walk, rg_WenJianLuJingShuZuLei& files, const QString& folder) {
            return rg_OnWalkFiles(walk, files, folder);
        });
    setWindowTitle(kCaption);
}

// Returns true when a window was created and false when an open one was merely brought to the
// front. The window flags are set before the window is created, and show comes after setParent
// because Qt hides a widget whose parent is set.
bool rg_WenJianGuiLeiChuangKouLei::rg_CreateClassifyWindow(QWidget* owner)
{
    if (hasWindow()) {
        show();
        raise();
        activateWindow();
        return false;
    }
    // A window of its own, kept above its owner and going with it.
    setParent(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    createWindow(owner, 0, 0, DesignWidth, DesignHeight, 0);
    plat::ui::placeCentred(*this, owner);
    show();
    return true;
}

// The controls are members that outlive the window, so they are built and bound a single time;
// m_childrenMade keeps a later creation from doing it again.
void rg_WenJianGuiLeiChuangKouLei::onCreate()
{
    if (!m_childrenMade)
        rg_CreateChildren();
}

void rg_WenJianGuiLeiChuangKouLei::onCreated() { rg_OnCreated(); }

void rg_WenJianGuiLeiChuangKouLei::onDestroy() { rg_OnDestroyed(); }

// With no run active the window is destroyed here. During a run the event is refused, because the
// loop further up the stack still uses the members; runClassify calls close() again once the loop
// has returned, and that second event takes the lower path.
void rg_WenJianGuiLeiChuangKouLei::closeEvent(QCloseEvent* event)
{
    if (isRunning()) {
        // The run's loop is on the stack: it stops at its next check and closes the window then.
        rg_ClassifyWalk.m_stopFlag = 1;
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    event->accept();
    destroyWindow();
}

// The list that rg_BindEvents walks to attach click and right-click handlers. Check boxes belong
// in it too, as they derive from the button class; a control left out would be drawn but would not
// react.
QList<rg_VelmoraAnNiu1*> rg_WenJianGuiLeiChuangKouLei::clickableControls()
{
    return {&rg_SequenceVarButton,    &rg_BatchNamesButton,
            &rg_UseBatchNamesCheck,   &rg_ShuffleCheck,
            &rg_KeywordsButton,       &rg_ChooseSourceButton,
            &rg_UseSourceFolderCheck, &rg_UnderscoreButton,
            &rg_ChooseTargetButton,   &rg_ParentSubSegmentVarButton,
            &rg_DayVarButton,         &rg_MonthVarButton,
            &rg_YearVarButton,        &rg_KeywordVarButton,
            &rg_ParentNameVarButton,  &rg_ExtensionVarButton,
            &rg_MainNameVarButton,    &rg_ParentSegmentVarButton,
            &rg_FileNameVarButton,    &rg_ParentPathVarButton,
            &rg_BackslashButton,      &rg_BatchVarButton,
            &rg_StartCopyButton,      &rg_StartMoveButton,
            &rg_DryRunCheck};
}

QList<rg_VelmoraZuGeKuang1*> rg_WenJianGuiLeiChuangKouLei::comboBoxes()
{
    return {&rg_SearchModeCombo,   &rg_CountLimitCombo,  &rg_BatchSizeCombo, &rg_SourceFolderCombo,
            &rg_SourceFilterCombo, &rg_SourceDepthCombo, &rg_TemplateCombo};
}

// Connects the controls to their handlers. Dropped paths arrive one call at a time with their
// index and the total: for three paths, indexes 0 and 1 are just collected, and index 2 passes the
// list on. std::exchange empties m_dropped in the same step, so the next drop starts from nothing.
void rg_WenJianGuiLeiChuangKouLei::rg_BindEvents()
{
    m_drop.rg_FilesDropped.bind(this,
                                [this](auto*, qint64, qint32 count, qint32 index, const QString& path, const QString&) {
                                    m_dropped.append(path);
                                    if (index + 1 >= count)
                                        rg_SetFolderFromDrop(std::exchange(m_dropped, {}));
                                });
    for (rg_VelmoraAnNiu1* control : clickableControls()) {
        // Decided once at binding, which is what makes the static_cast in the check box handler
        // valid: that handler is attached just to controls that passed this test.
        const bool checkBox = dynamic_cast<rg_VelmoraXuanZhongKuang1*>(control) != nullptr;
        if (checkBox) {
            control->rg_Clicked.bind(this, [this](rg_VelmoraAnNiu1* source, qint64) {
                rg_ApplyOptionStates(static_cast<rg_VelmoraXuanZhongKuang1*>(source));
            });
        } else {
            control->rg_Clicked.bind(this, [this](rg_VelmoraAnNiu1* source, qint64) { rg_HandleButtonClick(source); });
        }
        control->rg_RightClicked.bind(this, [this](rg_VelmoraAnNiu1* source, qint64) { rg_HandleRightClick(source); });
    }
    for (rg_VelmoraZuGeKuang1* combo : comboBoxes())
        combo->rg_SelectionChanged.bind(
            this, [this](rg_VelmoraZuGeKuang1* source, qint64) { rg_OnComboSelectionChanged(source); });
}

// Builds the form at fixed design coordinates, then leaves values and enabled states to
// rg_LoadOrSaveSettings. Several item lists below are more than display text, since the run reads
// their index or parses their text.
void rg_WenJianGuiLeiChuangKouLei::rg_CreateChildren()
{
    m_childrenMade = true;
    m_drop.rg_RegisterWindow(this);
    rg_BindEvents();
    QWidget* form = this;
    const QString home = QDir::homePath();
    const QString classifyFolder = plat::joinPath(home, QStringLiteral("归类文件夹"));

    makeTagButton(rg_SequenceVarButton, form, 739, 240, 50, 23, 101, QStringLiteral("序号"), kVarColor,
                  QStringLiteral("文件的归类序号"));
    rg_MoreOptionsLabel.setObjectName(QStringLiteral("102"));
    rg_MoreOptionsLabel.rg_Caption = QStringLiteral("更多选项");
    rg_MoreOptionsLabel.rg_FontText = kFont13;
    rg_MoreOptionsLabel.createWindow(form, 9, 279, 933, 35, 102);
    // The order of the items is fixed by their use: the index becomes m_searchMode, where 1
    // searches the name, 2 the content and 3 both. keywordFor tests these numbers, and an index of
    // 1 or more enables the keyword button.
    makeCombo(rg_SearchModeCombo, form, 409, 323, 178, 27, 103,
              {.caption = QStringLiteral("搜索"),
               .items = QStringLiteral("不\r\n文件名\r\n文本内容\r\n文件名和文本内容"),
               .index = 0});
    // The text is parsed as a number when a run starts, and rg_ClassifyFiles applies a limit just
    // when the result is above 0.
    makeCombo(rg_CountLimitCombo, form, 191, 104, 187, 53, 104,
              {.caption = QStringLiteral("归类数量"),
               .items = QStringLiteral("所有文件\r\n1000\r\n3000\r\n5000\r\n8000\r\n10000\r\n50000"),
               .index = 0,
               .tip = QStringLiteral("最大的归类数量，填0就是归类读取到的所有文件"),
               .editable = true,
               .font = kFont13});
    makeButton(rg_BatchNamesButton, form, 113, 323, 114, 27, 105, QStringLiteral("输入批次名.."), kChooseColor);
    makeCheck(rg_UseBatchNamesCheck, form, 9, 323, 112, 27, 106, QStringLiteral("指定批次名"));
    makeCheck(rg_ShuffleCheck, form, 663, 323, 101, 27, 107, QStringLiteral("文件乱序"),
              QStringLiteral("对归类文件进行打乱后再归类"));
    makeButton(rg_KeywordsButton, form, 287, 323, 123, 27, 108, QStringLiteral("输入关键字.."), kChooseColor);
    makeCombo(rg_BatchSizeCombo, form, 9, 104, 171, 53, 109,
              {.caption = QStringLiteral("每批数量"),
               .items = QStringLiteral("100\r\n500\r\n1000\r\n5000\r\n10000\r\n50000"),
               .index = 0,
               .tip = QStringLiteral("想要每个文件夹分一万个文件？那就填入10000"),
               .editable = true,
               .font = kFont13});
    makeButton(rg_ChooseSourceButton, form, 531, 47, 48, 30, 110, QStringLiteral("选择"), kChooseColor,
               QStringLiteral("右击可以打开该文件夹"));
    makeCombo(rg_SourceFolderCombo, form, 9, 47, 525, 30, 111,
              {.caption = QStringLiteral("指定文件夹"), .editable = true, .noDropButton = true});
    makeCombo(rg_SourceFilterCombo, form, 742, 47, 195, 30, 112,
              {.caption = QStringLiteral("过滤器"),
               .items = QStringLiteral("{参数分隔符}其它分隔符\r\n*.*\r\n*.txt\r\n*.htm|*.html\r\n*.htm|*.html|*."
                                       "txt\r\n*.ini\r\n*.css\r\n*.js\r\n*.php\r\n*.jsp\r\n*.do\r\n*.cpp\r\n*."
                                       "c\r\n*.h\r\n*.py"),
               .index = 0,
               .editable = true});
    const QString overlapTip = QStringLiteral(
        "读取子文件夹，新文件路径就不能引用[父路径]，父路径就是文件所在文件夹的路径，这可能会发生读取重叠，"
        "因此新文件路径需要选择其他固定文件夹路径来代替[父路径]");
    // Both the index and the text of the chosen item matter: an index of 1 or more makes the walk
    // enter subfolders, and the text is parsed as a number for m_maxDepth. A new item therefore
    // has to come after the first one.
    makeCombo(
        rg_SourceDepthCombo, form, 587, 47, 147, 30, 113,
        {.caption = QStringLiteral("读取"),
         .items = QStringLiteral("仅该文件夹\r\n所有子文件夹\r\n1层子文件夹\r\n2层子文件夹\r\n3层子文件夹\r\n4层子"
                                 "文件夹\r\n5层子文件夹\r\n6层子文件夹\r\n7层子文件夹\r\n8层子文件夹\r\n9层子文"
                                 "件夹\r\n10层子文件夹\r\n50层子文件夹\r\n100层子文件夹"),
         .index = 0,
         .tip = QStringLiteral("如果") + overlapTip});
    makeCheck(rg_UseSourceFolderCheck, form, 9, 10, 570, 30, 114,
              QStringLiteral("归类指定文件夹下的文件列表 (否则使用筛选结果的文件列表)"),
              QStringLiteral("没有指定时使用筛选结果的文件列表"));
    makeTagButton(rg_UnderscoreButton, form, 349, 240, 27, 23, 115, QStringLiteral("_"), kVarColor,
                  QStringLiteral("点击可以插入下划线到归类路径"));
    // With the first preset, "/a/b.txt" in batch 1 goes to "/a/1/b.txt". In the last preset the
    // wide brackets 【】 are ordinary text, because expandTemplate looks for "[" and "]" alone.
    const QStringList presets = {
        QStringLiteral("[父路径]/[批次]/[文件名]"),
        plat::joinPath(classifyFolder, QStringLiteral("[文件名]")),
        plat::joinPath(classifyFolder, QStringLiteral("[批次]/[文件名]")),
        plat::joinPath(classifyFolder, QStringLiteral("[父段]/[文件名]")),
        plat::joinPath(classifyFolder, QStringLiteral("[父段]/[批次]/[文件名]")),
        plat::joinPath(classifyFolder, QStringLiteral("[批次]/【[父名]】[文件名]")),
    };
    makeCombo(rg_TemplateCombo, form, 9, 183, 929, 53, 116,
              {.caption = QStringLiteral("新文件路径"),
               .items = presets.join(QStringLiteral("\r\n")),
               .index = 0,
               .tip = QStringLiteral("如果归类目标选") + overlapTip,
               .editable = true,
               .font = kFont13});
    makeButton(rg_ChooseTargetButton, form, 822, 240, 117, 23, 117, QStringLiteral("选择文件夹.."), kChooseColor,
               QStringLiteral("先选一个父文件夹，再接着补充完整的新文件路径"));
    // One row per tag button. The caption does double duty as the label and as the variable name
    // put between brackets, so apart from the slash button it must be a name that variableValue or
    // expandTemplate knows; an unknown name expands to nothing.
    struct VarButton {
        rg_VelmoraAnNiu1* button;
        int x, w, id;
        QString caption, tip;
    };
    const VarButton vars[] = {
        {&rg_ParentSubSegmentVarButton, 263, 63, 118, QStringLiteral("父段子"),
         varTip(kExamplePath + QStringLiteral("选择的文件夹如'/一级'，父段子就是'二级/三级'"))},
        {&rg_DayVarButton, 711, 30, 119, QStringLiteral("日"), varTip(QStringLiteral("文件的修改日"))},
        {&rg_MonthVarButton, 683, 30, 120, QStringLiteral("月"), varTip(QStringLiteral("文件的修改月"))},
        {&rg_YearVarButton, 655, 30, 121, QStringLiteral("年"), varTip(QStringLiteral("文件的修改年"))},
        {&rg_KeywordVarButton, 593, 63, 122, QStringLiteral("关键字"),
         varTip(QStringLiteral("在文章中搜索匹配到的关键字"))},
        {&rg_ParentNameVarButton, 215, 50, 123, QStringLiteral("父名"),
         varTip(kExamplePath + QStringLiteral("父名就是'三级'，父父名就是'二级'，父父父名就是'一级'"))},
        {&rg_ExtensionVarButton, 483, 63, 124, QStringLiteral("扩展名"),
         varTip(kExamplePath + QStringLiteral("扩展名就是'扩展名'"))},
        {&rg_MainNameVarButton, 435, 50, 125, QStringLiteral("主名"),
         varTip(kExamplePath + QStringLiteral("主名就是'主名'"))},
        {&rg_ParentSegmentVarButton, 167, 50, 126, QStringLiteral("父段"),
         varTip(kExamplePath + QStringLiteral("父段就是'一级/二级/三级'，父父段就是'一级/二级'，父父父段就是'一级'"))},
        {&rg_FileNameVarButton, 373, 63, 127, QStringLiteral("文件名"),
         varTip(kExamplePath + QStringLiteral("文件名就是'主名.扩展名'"))},
        {&rg_ParentPathVarButton, 105, 63, 128, QStringLiteral("父路径"),
         varTip(kExamplePath +
                QStringLiteral("父路径就是'/一级/二级/三级'，父父路径就是'/一级/二级'，父父父路径就是'/一级'"))},
        {&rg_BackslashButton, 323, 27, 129, QStringLiteral("/"), QStringLiteral("点击可以插入斜杠到归类路径")},
        {&rg_BatchVarButton, 545, 50, 130, QStringLiteral("批次"),
         varTip(QStringLiteral("每批数量达到后就会递增或更换下一个批次名"))},
    };
    for (const VarButton& v : vars)
        makeTagButton(*v.button, form, v.x, 240, v.w, 23, v.id, v.caption, kVarColor, v.tip);
    makeButton(rg_StartCopyButton, form, 389, 104, 271, 53, 131, kCopyCaption, kStartColor, {}, kFont15);
    makeButton(rg_StartMoveButton, form, 671, 104, 267, 53, 132, kMoveCaption, kStartColor, {}, kFont15);
    makeCheck(
        rg_DryRunCheck, form, 823, 323, 128, 27, 133, QStringLiteral("我先演习效果"),
        QStringLiteral("演习归类的结果，不对实际文件做移动和复制，便于查看归类后的新文件路径是否正确。实际需要归类时"
                       "取消演习选中"),
        true);
}

void rg_WenJianGuiLeiChuangKouLei::rg_OnCreated() { rg_LoadOrSaveSettings(0); }

// Raises the stop flag before saving, so a loop that is still on the stack ends at its next check.
// The destructor calls this too when the window is still open.
void rg_WenJianGuiLeiChuangKouLei::rg_OnDestroyed()
{
    rg_ClassifyWalk.m_stopFlag = 1;
    rg_LoadOrSaveSettings(1);
}

// One list of sync calls serves both directions, so a control added here is covered for loading
// and saving alike. Mode 0 is used after creation and mode 1 on destruction; any mode but 0 also
// writes the store to its file.
void rg_WenJianGuiLeiChuangKouLei::rg_LoadOrSaveSettings(qint32 mode)
{
    auto& store = rg_SharedControlStateStore;
    // The store is shared, so its section and mode have to be set before the first sync call;
    // otherwise the values would go by whatever was set last.
    store.setCurrentSection(QStringLiteral("文件归类"));
    store.rg_ModeFlag = mode;
    store.rg_SyncCheckBox(rg_UseSourceFolderCheck, QString());
    store.rg_SyncComboBox(rg_SourceDepthCombo, QString(), 0);
    store.rg_SyncComboBox(rg_SourceFilterCombo, QString(), 1);
    store.rg_SyncComboBox(rg_SourceFolderCombo, QString(), 1);
    store.rg_SyncComboBox(rg_BatchSizeCombo, QString(), 1);
    store.rg_SyncComboBox(rg_CountLimitCombo, QString(), 1);
    store.rg_SyncCheckBox(rg_UseBatchNamesCheck, QString());
    store.rg_SyncButtonText(rg_BatchNamesButton, QString(), true);
    store.rg_SyncComboBox(rg_SearchModeCombo, QString(), 0);
    store.rg_SyncButtonText(rg_KeywordsButton, QString(), true);
    store.rg_SyncCheckBox(rg_ShuffleCheck, QString());
    store.rg_SyncCheckBox(rg_DryRunCheck, QString());
    store.rg_SyncComboBox(rg_TemplateCombo, QString(), 1);
    if (mode != 0) {
        store.rg_SaveToFile();
        return;
    }
    // Brings the enabled states in line with the values just synced: the batch name and keyword
    // buttons and the source folder controls each depend on another control's value.
    rg_ApplyOptionStates(&rg_UseSourceFolderCheck);
    rg_ApplyOptionStates(&rg_UseBatchNamesCheck);
    rg_OnComboSelectionChanged(&rg_SearchModeCombo);
}

// Handles the two check boxes that enable other controls. The shuffle and rehearsal boxes fall
// through without effect, as their values are read when a run starts.
qint32 rg_WenJianGuiLeiChuangKouLei::rg_ApplyOptionStates(rg_VelmoraXuanZhongKuang1* checkBox)
{
    if (checkBox == &rg_UseBatchNamesCheck) {
        setButtonEnabled(rg_BatchNamesButton, rg_UseBatchNamesCheck.rg_Checked != 0);
    } else if (checkBox == &rg_UseSourceFolderCheck) {
        const bool on = rg_UseSourceFolderCheck.rg_Checked != 0;
        for (rg_VelmoraZuGeKuang1* combo : {&rg_SourceDepthCombo, &rg_SourceFilterCombo, &rg_SourceFolderCombo})
            combo->rg_SetDisabled(on ? 0 : 1);
        setButtonEnabled(rg_ChooseSourceButton, on);
    }
    return 0;
}

void rg_WenJianGuiLeiChuangKouLei::rg_OnComboSelectionChanged(rg_VelmoraZuGeKuang1* combo)
{
    if (combo != &rg_SearchModeCombo)
        return;
    // An index past the end of the item list is treated as no selection, so the keyword button is
    // disabled for it just as for "不" at index 0.
    qint32 index = rg_SearchModeCombo.rg_GetCurrentIndex();
    if (index >= rg_SearchModeCombo.rg_Items.size())
        index = -1;
    setButtonEnabled(rg_KeywordsButton, index >= 1);
}

// Uses the first dropped path and ignores the rest. A folder is taken as it is and anything else
// gives its parent, so dropping "/a/b.txt" sets "/a".
qint32 rg_WenJianGuiLeiChuangKouLei::rg_SetFolderFromDrop(const QStringList& paths)
{
    if (paths.isEmpty())
        return 0;
    const QString& first = paths.first();
    rg_SourceFolderCombo.rg_SetText(plat::statPath(first).isDir() ? first : rg_GetParentPath(first));
    return 0;
}

// Opens the source folder for the choose button. On the two start buttons a right click does the
// same as a left click, including stopping a run.
qint32 rg_WenJianGuiLeiChuangKouLei::rg_HandleRightClick(QObject* control)
{
    if (control == &rg_ChooseSourceButton)
        rg_OpenWithShell(rg_SourceFolderCombo.rg_GetText());
    else if (control == &rg_StartCopyButton || control == &rg_StartMoveButton)
        rg_HandleButtonClick(static_cast<rg_VelmoraAnNiu1*>(control));
    return 0;
}

// The combo's editor can be a single-line or a multi-line widget, and both are served; without an
// editor nothing happens. Focus goes back to the editor so that typing can go on behind the
// inserted tag.
void rg_WenJianGuiLeiChuangKouLei::insertIntoTemplate(const QString& text)
{
    QWidget* edit = rg_TemplateCombo.editWidget();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->insert(text);  // replaces the selection, else goes in at the caret
        line->setFocus();
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(edit)) {
        multi->insertPlainText(text);
        multi->setFocus();
    }
}

// Sends a click to its action. The tag buttons are recognised last, by their property; the named
// buttons before them open a dialog or start a run.
qint32 rg_WenJianGuiLeiChuangKouLei::rg_HandleButtonClick(rg_VelmoraAnNiu1* button)
{
    if (button == &rg_ChooseTargetButton) {
        rg_TemplateCombo.rg_SetText(rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder(
            QStringLiteral("先选一个父文件夹，再接着补充完整的新文件路径："), rg_TemplateCombo.rg_GetText(), 1));
    } else if (button == &rg_StartMoveButton || button == &rg_StartCopyButton) {
        startOrStop(button);
    } else if (button == &rg_KeywordsButton || button == &rg_BatchNamesButton) {
        const QString prompt =
            button == &rg_KeywordsButton
                ? QStringLiteral(
                      "输入关键字，一行一个，归类前将搜索文章标题和内容中是否出现这些关键字，在归类路径中引用变量 "
                      "[关键字] 就会使用匹配到的关键字，没有匹配时变量引用结果为'没有关键字匹配'\r\n\r\n（归类前"
                      "软件将自动按关键字长度，从大到小排序关键字列表，这意味着最长关键字将优先被匹配返回给变量引"
                      "用）")
                : QStringLiteral("输入批次名称，一行一个，在归类路径中引用变量 [批次] "
                                 "就会使用这里输入的名称。没有指定批次名时就会自动使用数字");
        std::optional<QString> result = button->tagText();
        // The dialog handles events while it is open, so the window, and this button with it, may
        // be gone when it returns. The guarded pointer is tested before the new text is stored.
        QPointer<rg_VelmoraAnNiu1> alive(button);
        if (rg_AskText(button->tagText(), prompt, QString(), result) == 1 && alive && result)
            button->setTagText(*result);
    } else if (button == &rg_ChooseSourceButton) {
        rg_SourceFolderCombo.rg_SetText(rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder(
            QStringLiteral("选择要进行归类的文件所在文件夹："), rg_SourceFolderCombo.rg_GetText(), 1));
    } else if (button && button->property(InsertTagProperty).toInt() == 1) {
        // "年" is inserted as "[年]", whereas "/" and "_" go in bare because they are literal path
        // characters, not variables.
        const QString caption = button->rg_GetCaption();
        insertIntoTemplate(caption == QStringLiteral("/") || caption == QStringLiteral("_")
                               ? caption
                               : QStringLiteral("[") + caption + QStringLiteral("]"));
    }
    return 0;
}

// Serves as both start and stop. The input is checked in local variables first, and the members
// are set after the checks have passed, so a refused start leaves the settings of the previous run
// alone.
void rg_WenJianGuiLeiChuangKouLei::startOrStop(rg_VelmoraAnNiu1* button)
{
    if (isRunning()) {
        // Only the running button stops its run; the other one would switch a copy run to moving
        // half-way (and start a second run inside the first).
        if (button == m_runningButton) {
            button->rg_SetCaption(QStringLiteral("停止中"));
            rg_ClassifyWalk.m_stopFlag = 1;
        }
        return;
    }
    const qint32 moveMode = button == &rg_StartMoveButton ? 1 : 0;
    const QString pathTemplate = rg_TemplateCombo.rg_GetText();
    if (pathTemplate.isEmpty()) {
        plat::messageBox(nullptr, QStringLiteral("新文件路径还没设置呢，注意这是归类后的新文件路径，不是文件夹路径"),
                         kInfoTitle, plat::MbOk | plat::MbIconInformation);
        return;
    }
    // The batch size divides the classified count after every file.
    const qint32 batchSize = plat::parseInt32(rg_BatchSizeCombo.rg_GetText());
    if (batchSize <= 0) {
        plat::messageBox(nullptr, QStringLiteral("每批数量必须是大于0的数字"), kInfoTitle,
                         plat::MbOk | plat::MbIconInformation);
        return;
    }
    rg_MoveMode = moveMode;
    rg_PathTemplate = pathTemplate;
    rg_BatchSize = batchSize;
    runClassify(button);
}

// Fills paths from the m_resultPaths source if one is set, else from the main window, which is the
// parent or, failing that, the program object's. It also notes the identity of each parent folder,
// so that classifyOne can pass on which folder a file was listed in and not just its path.
void rg_WenJianGuiLeiChuangKouLei::collectResultPaths(rg_WenJianLuJingShuZuLei& paths)
{
    m_resultFolders.clear();
    rg_ZhuChuangKouLei* main = nullptr;
    if (m_resultPaths) {
        m_resultPaths(paths);
    } else {
        main = dynamic_cast<rg_ZhuChuangKouLei*>(parentWidget());
        if (!main && rg_ProgramObject)
            main = &rg_ProgramObject->rg_MainWindow;
        if (main)
            main->rg_GetResultPaths(paths);
        else
            paths.rg_Clear();
    }
    // Each file is taken in the folder its row was listed in (the test source's: as found now).
    for (qint32 i = 0; i < paths.count(); ++i) {
        const QString folder = rg_GetParentPath(paths.rg_GetPath(i));
        // Many files share a parent, so a folder whose identity is already known is not looked up
        // again.
        if (m_resultFolders.contains(folder))
            continue;
        std::optional<plat::FolderIdentity> listed;
        if (main) {
            listed = main->listedFolderOf(folder);
        } else {
            const plat::FileInfo info = plat::statPath(folder);
            if (info.isDir())
                listed = plat::FolderIdentity{info.device, info.inode};
        }
        if (listed)
            m_resultFolders.insert(folder, *listed);
    }
}

// Gives no value when the folder's identity could not be determined; the entry then goes to the
// transfer without one.
std::optional<plat::FolderIdentity> rg_WenJianGuiLeiChuangKouLei::resultFolderOf(const QString& file) const
{
    const auto it = m_resultFolders.constFind(rg_GetParentPath(file));
    return it == m_resultFolders.constEnd() ? std::nullopt : std::optional(it.value());
}

// Carries one run from reading the options to the summary. The inner block limits the life of the
// registration, so it has ended before the window is closed or the summary dialog opens.
void rg_WenJianGuiLeiChuangKouLei::runClassify(rg_VelmoraAnNiu1* button)
{
    // The walk, the file loop and the dialogs let events run, and one of these may delete this
    // window. The pointer is checked before members are used again.
    const QPointer<rg_WenJianGuiLeiChuangKouLei> self(this);
    m_runningButton = button;
    m_closeAfterRun = false;
    {
        // Registered with the main window's close, which stops the run and waits for it: this
        // window then goes too, without a summary.
        const plat::ActiveRuns::Guard running([this] {
            rg_ClassifyWalk.m_stopFlag = 1;
            m_closeAfterRun = true;
        });
        rg_DryRun = rg_DryRunCheck.rg_Checked ? 1 : 0;
        rg_CountLimit = plat::parseInt32(rg_CountLimitCombo.rg_GetText());
        rg_ClassifyWalk.m_stopFlag = 0;
        rg_ProcessedCount = rg_ClassifiedCount = rg_ShortOfNamesCount = 0;
        rg_BatchNumber = 1;
        rg_NewPathListing.clear();
        m_failures.clear();
        // Read once: switching them during the run would classify some files twice.
        m_shuffle = rg_ShuffleCheck.rg_Checked != 0;
        m_searchMode = rg_SearchModeCombo.rg_GetCurrentIndex();

        // Names are read just when the box is ticked and the template uses the tag. An empty list
        // makes [批次] fall back to the batch number.
        if (rg_UseBatchNamesCheck.rg_Checked && rg_PathTemplate.contains(QStringLiteral("[批次]"))) {
            button->rg_SetCaption(QStringLiteral("准备批次名.."));
            rg_BatchNames = tagLines(rg_BatchNamesButton.tagText());
        } else {
            rg_BatchNames.clear();
        }
        // Leaving the list empty when the tag is not used also saves work: rg_ClassifyFiles then
        // skips keywordFor, so no file content is read for keywords.
        if (m_searchMode >= 1 && rg_PathTemplate.contains(QStringLiteral("[关键字]"))) {
            button->rg_SetCaption(QStringLiteral("准备关键字.."));
            rg_Keywords = tagLines(rg_KeywordsButton.tagText());
            // The keyword prompt promises that the longest keyword is matched first, so that of
            // "船" and "帆船" the more exact one names the folder. That order is prepared here,
            // before the first search.
            rg_SortTextsByLength(rg_Keywords);
        } else {
            rg_Keywords.clear();
        }
        rg_TemplateVariables.clear();
        rg_CollectTextsBetween(rg_TemplateVariables, rg_PathTemplate, QStringLiteral("["), QStringLiteral("]"));
        button->rg_SetCaption(QStringLiteral("正在读取文件列表.."));

        if (rg_UseSourceFolderCheck.rg_Checked) {
            const QString folder = rg_SourceFolderCombo.rg_GetText();
            if (folder.isEmpty() || !plat::pathExists(folder)) {
                plat::messageBox(this, QStringLiteral("指定文件夹不存在！"), kInfoTitle, plat::MbOk);
                if (QWidget* edit = rg_SourceFolderCombo.editWidget())
                    edit->setFocus();
            } else {
                // The walked folder is kept for [父段子], which compares a file's parent with it; a
                // trailing separator would spoil the test for equality.
                rg_SourceFolder = rg_RemoveTrailingBackslash(folder);
                rg_ClassifyWalk.m_maxDepth = plat::parseInt32(rg_SourceDepthCombo.rg_GetText());
                rg_ClassifyWalk.rg_Walk(rg_SourceFolder, rg_SourceFilterCombo.rg_GetText(),
                                        rg_SourceDepthCombo.rg_GetCurrentIndex() >= 1 ? 1 : 0, QString(), 0, 0);
            }
        } else {
            // An empty source folder tells variableValue that the files come from the result list,
            // where [父段子] has no chosen folder to be relative to.
            rg_SourceFolder.clear();
            rg_WenJianLuJingShuZuLei paths;
            collectResultPaths(paths);
            if (paths.count() > 0)
                rg_ClassifyFiles(rg_ClassifyWalk, paths, QString());
            else
                plat::messageBox(
                    nullptr, QStringLiteral("筛选结果的文件列表是空的，请先在主界面筛选读入，或者指定归类文件夹读取"),
                    kInfoTitle, plat::MbOk | plat::MbIconInformation);
        }
        // The button is a member of the window, so it must not be touched once the window has
        // gone.
        if (!self)
            return;
        // Reached by refused and empty sources as well, so the button gets its caption back and
        // m_runningButton is cleared in those cases too.
        button->rg_ProgressPercent = 0;
        button->rg_SetCaption(rg_MoveMode == 1 ? kMoveCaption : kCopyCaption);
        m_runningButton = nullptr;
    }
    if (m_closeAfterRun) {
        // Closed during the run: the loop has returned, the window goes now (saving the settings).
        m_closeAfterRun = false;
        // This time m_runningButton has been cleared, so closeEvent can accept the event and
        // destroy the window.
        close();
    } else if (rg_ProcessedCount != 0 && hasWindow()) {
        const bool dry = rg_DryRun == 1;
        const QString note =
            dry ? QStringLiteral(
                      "\r\n（注意：当前只是演习归类效果，没有实际改动文件路径，需要实操时请取消选中【我先演习效果】）"
                      "\r\n\r\n")
                : QString();
        const QString prompt = QStringLiteral("读取 ") + QString::number(rg_ProcessedCount) +
                               QStringLiteral(" 个文件，成功") + (dry ? QStringLiteral("演习") : QString()) +
                               QStringLiteral("归类了 ") + QString::number(rg_ClassifiedCount) +
                               QStringLiteral(" 个文件。") + shortOfNamesNote() + note +
                               (dry || rg_ShortOfNamesCount == 0 ? QString() : QStringLiteral("\r\n")) +
                               QStringLiteral("下面是归类后的新文件路径的部分列表：");
        // The listing is shown for reading, so whatever comes back in this value is dropped.
        std::optional<QString> none;
        rg_AskText(rg_NewPathListing, prompt, QString(), none);
        if (!self)
            return;
        // The files that stayed where they were, each with its reason.
        if (!m_failures.isEmpty())
            plat::messageBox(this, failureListText(QStringLiteral("归类失败："), m_failures), kInfoTitle, plat::MbOk);
    }
    setWindowTitle(kCaption);
}

// Explains the placeholder name in the summary. With 2 names, a batch size of 100 and 250
// classified files, files 201 to 250 fall into batch 3, so the note reports 2 names and 50 files.
QString rg_WenJianGuiLeiChuangKouLei::shortOfNamesNote() const
{
    if (rg_ShortOfNamesCount == 0)
        return QString();
    return QStringLiteral("\r\n批次名只有 ") + QString::number(rg_BatchNames.size()) + QStringLiteral(" 个，其余 ") +
           QString::number(rg_ShortOfNamesCount) + QStringLiteral(" 个文件的 [批次] 用了“批次名不足”。");
}

qint32 rg_WenJianGuiLeiChuangKouLei::rg_OnWalkFiles(rg_VelmoraBianLiZiMuLuLei& walk, rg_WenJianLuJingShuZuLei& files,
                                                    const QString& folder)
{
    return rg_ClassifyFiles(walk, files, folder);
}

// Builds one text from the name, the content or both, depending on m_searchMode, and searches it
// for the prepared keywords. In mode 3 an unreadable file gives kNoKeyword even if its name holds
// a keyword.
QString rg_WenJianGuiLeiChuangKouLei::keywordFor(const QString& file)
{
    QString text;
    bool readable = true;
    if (m_searchMode == 1 || m_searchMode == 3)
        text = shownName(file, true);
    if (m_searchMode == 2 || m_searchMode == 3) {
        QString encoding;
        bool mark = false;
        // The status is what tells a failed read from an empty file, as the returned text alone
        // may not show the difference.
        TextStatus status;
        const QString content = rg_ReadText(plat::FileRef(file, m_walkedFolder), encoding, mark, QString(), &status);
        readable = status.ok();
        text += content;
    }
    // A file that cannot be read is not an empty file: nothing is found in it.
    if (!readable)
        return kNoKeyword;
    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    finder.rg_BuildIndex(text, 0);
    QString found;
    if (rg_FindKeywordsInFinder(finder, rg_Keywords, 0, found) == 1)
        return found;
    return kNoKeyword;
}

// Returns the raw value of one variable; expandTemplate passes it through safeValue before use.
// The parent variables climb from p1: for "/一级/二级/三级/主名.txt", 父父路径 is "/一级/二级" and 父父名 is "二级". A
// name that is not listed gives an empty string, so its tag vanishes from the path.
QString rg_WenJianGuiLeiChuangKouLei::variableValue(const QString& name, const QString& file) const
{
    const QString p1 = rg_GetParentPath(file);
    auto is = [&name](const char16_t* text) { return name == QStringView(text); };
    if (is(u"父路径"))
        return p1;
    if (is(u"父父路径"))
        return rg_GetParentPath(p1);
    if (is(u"父父父路径"))
        return rg_GetParentPath(rg_GetParentPath(p1));
    if (is(u"父段"))
        return rg_GetParentPath(file, false, true);
    if (is(u"父父段"))
        return rg_GetParentPath(p1, false, true);
    if (is(u"父父父段"))
        return rg_GetParentPath(rg_GetParentPath(p1), false, true);
    if (is(u"父段子")) {
        // The parent path below the chosen source folder; the whole parent segment for the result list.
        if (rg_SourceFolder.isEmpty())
            return rg_GetParentPath(file, false, true);
        // A file directly in the source folder has nothing below it to name. The gap this leaves,
        // as in "/x//a.txt", is closed later by collapseSeparators.
        if (p1 == rg_SourceFolder)
            return QString();
        // The separator at the end keeps "/ab" from passing as a folder below "/a". With source
        // "/a" and a file in "/a/b/c", the base "/a/" is cut off and "b/c" remains.
        const QString base = rg_SourceFolder.endsWith(u'/') ? rg_SourceFolder : rg_SourceFolder + u'/';
        return p1.startsWith(base) ? p1.mid(base.size()) : rg_GetParentPath(file, false, true);
    }
    if (is(u"父名"))
        return rg_GetFileName(p1);
    if (is(u"父父名"))
        return rg_GetFileName(rg_GetParentPath(p1));
    if (is(u"父父父名"))
        return rg_GetFileName(rg_GetParentPath(rg_GetParentPath(p1)));
    if (is(u"文件名"))
        return rg_GetFileName(file);
    if (is(u"主名"))
        return rg_GetNameWithoutExtension(rg_GetFileName(file));
    if (is(u"扩展名"))
        return rg_GetExtension(rg_GetFileName(file));
    if (is(u"批次")) {
        // Batch numbers start at 1 and list indexes at 0, hence the step back by one. When the
        // names run out the rest share one placeholder, which rg_ClassifyFiles counts for the
        // summary.
        if (rg_BatchNames.isEmpty())
            return QString::number(rg_BatchNumber);
        if (rg_BatchNumber >= 1 && rg_BatchNumber <= rg_BatchNames.size())
            return rg_BatchNames[rg_BatchNumber - 1];
        return QStringLiteral("批次名不足");
    }
    // The count goes up after a file succeeds, so the current file is one ahead of it. A file that
    // fails leaves its number to the next one, and the sequence has no gaps. Widening first keeps
    // the addition from overflowing.
    if (is(u"序号"))
        return QString::number(qint64(rg_ClassifiedCount) + 1);
    if (is(u"年") || is(u"月") || is(u"日")) {
        // The modification time is read in local time and written without padding, so March gives
        // "3". A file that is missing yields the preset 100, 1 and 1, and an invalid date yields
        // -1.
        const plat::FileInfo info = plat::statPath(plat::FileRef(file, m_walkedFolder));
        int year = 100, month = 1, day = 1;
        if (info.exists()) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(info.modificationTime).toLocalTime().date();
            year = date.isValid() ? date.year() : -1;
            month = date.isValid() ? date.month() : -1;
            day = date.isValid() ? date.day() : -1;
        }
        return QString::number(is(u"年") ? year : is(u"月") ? month : day);
    }
    return QString();
}

// Copies the template from left to right and replaces each bracketed name. The position moves
// through the template and not the output, so inserted values are not expanded again: a file
// called "a[年].txt" keeps that name.
QString rg_WenJianGuiLeiChuangKouLei::expandTemplate(const QString& pathTemplate, const QString& file,
                                                     const QString& keyword) const
{
    QString out;
    out.reserve(pathTemplate.size() + 64);
    qsizetype i = 0;
    const qsizetype n = pathTemplate.size();
    while (i < n) {
        const qsizetype open = pathTemplate.indexOf(u'[', i);
        if (open < 0) {
            out += QStringView(pathTemplate).mid(i);
            break;
        }
        // The nearest "]" ends the name, so "[[年]" yields the unknown name "[年" and expands to
        // nothing. A "[" without a partner is copied with the rest of the template as plain text.
        const qsizetype close = pathTemplate.indexOf(u']', open + 1);
        if (close < 0) {
            out += QStringView(pathTemplate).mid(i);
            break;
        }
        out += QStringView(pathTemplate).mid(i, open - i);
        const QString name = pathTemplate.mid(open + 1, close - open - 1);
        // Empty brackets stand for themselves, so a literal "[]" can be part of a path.
        if (name.isEmpty())
            out += QStringLiteral("[]");
        else if (name == QStringLiteral("关键字"))
            out += rg_Keywords.isEmpty() ? QString() : safeValue(name, keyword);
        else
            out += safeValue(name, variableValue(name, file));
        i = close + 1;
    }
    return out;
}

// Puts one file at its new path and returns whether it counts as classified. The path really taken
// comes back in used, since a taken target leads to another name beside it. A reason is given in
// failure just when the transfer itself fails; the other failures leave it untouched.
bool rg_WenJianGuiLeiChuangKouLei::classifyOne(const plat::ListedEntry& entry, const QString& newPath, QString& used,
                                               QString& failure)
{
    const QString& file = entry.path;
    used = newPath;
    // A rehearsal ends before the target is looked at, so it reports the plain template result,
    // even where a real run would switch to a free name.
    if (rg_DryRun == 1)
        return true;
    const plat::FileInfo target = plat::statPath(newPath, false);
    // A target that cannot be examined is neither free nor taken: that file fails.
    if (target.type == plat::FileType::Unknown)
        return false;
    if (target.exists()) {
        // Already where the template puts it: left as it is (a move would copy it over itself).
        if (sameEntry(plat::statPath(file, false), target))
            return true;
        // The target belongs to another file, so it is kept and a free name next to it is used; an
        // empty result means that none was found.
        used = freeNameBeside(newPath).path;
        if (used.isEmpty())
            return false;
    }
    if (rg_CopyOrMovePath(entry, plat::UserPath(used), rg_MoveMode == 1, false) == 1)
        return true;
    failure = lastTransferFailure();
    return false;
}

// Classifies one list: that of a folder during a walk, or the whole result list in a single call.
// The counters are members and carry on from call to call, so batches and sequence numbers run
// across folders.
qint32 rg_WenJianGuiLeiChuangKouLei::rg_ClassifyFiles(rg_VelmoraBianLiZiMuLuLei& source,
                                                      rg_WenJianLuJingShuZuLei& files, const QString& folder)
{
    Q_UNUSED(folder)
    if (&source != &rg_ClassifyWalk)
        return 0;
    const QPointer<rg_WenJianGuiLeiChuangKouLei> self(this);
    const qint32 n = files.count();
    rg_VelmoraAnNiu1& button = rg_MoveMode == 1 ? rg_StartMoveButton : rg_StartCopyButton;
    // The folder the walk found these files in; none for the result list's files.
    const std::optional<plat::FolderIdentity> walked = rg_ClassifyWalk.listedFolderIdentity();
    // The shared pointer keeps the walked folder alive for the length of this call, while
    // m_walkedFolder lends it as a plain pointer to keywordFor and variableValue.
    const std::shared_ptr<const plat::WalkedFolder> walkedFolder = rg_ClassifyWalk.walkedFolder();
    m_walkedFolder = walkedFolder.get();
    const struct Forget {
        const plat::WalkedFolder*& folder;
        ~Forget() { folder = nullptr; }
    } forget{m_walkedFolder};
    const QString count = QString::number(n);
    for (qint32 i = 0; i < n; ++i) {
        // Lets pending events run when due, which is how a stop click or a close gets through
        // during the loop. It may also delete the window, hence the check right after it.
        plat::pumpIfDue();
        if (!self)
            return 0;
        // The limit counts classified files, not the ones read, so failures do not use it up.
        // Raising the flag instead of just returning makes calls for further folders stop as well.
        if (rg_CountLimit > 0 && rg_ClassifiedCount >= rg_CountLimit)
            rg_ClassifyWalk.m_stopFlag = 1;
        if (rg_ClassifyWalk.m_stopFlag)
            return 0;
        const QString position = QString::number(i + 1);
        // Widened before multiplying: at file 30000000 the product is 3000000000, which is beyond
        // a 32-bit integer.
        button.rg_ProgressPercent = qint32(qint64(i + 1) * 100 / n);
        button.rg_SetCaption(QStringLiteral("(") + count + u':' + position + u')');
        // In shuffled order i still counts the files but does not say which one is taken, so
        // position and percentage stay right in both cases.
        const QString file = m_shuffle ? files.rg_GetRandomPath() : files.rg_GetPath(i);
        setWindowTitle(QStringLiteral("正在") + (rg_DryRun == 1 ? QStringLiteral("演习") : QString()) +
                       QStringLiteral("归类 (") + count + u':' + position + QStringLiteral(") ") + shownName(file));
        // Counted before the path is checked, so the summary's number of files read includes those
        // that are skipped or fail.
        ++rg_ProcessedCount;
        const QString keyword = rg_Keywords.isEmpty() ? QString() : keywordFor(file);
        if (!self)
            return 0;
        const QString newPath = collapseSeparators(expandTemplate(rg_PathTemplate, file, keyword));
        // A path that is not absolute would land in the program's working folder; one that ends in
        // "/" names no file.
        if (!newPath.startsWith(u'/') || newPath.endsWith(u'/'))
            continue;
        // The batch has no name left: [批次] became "批次名不足".
        const bool shortOfNames = !rg_BatchNames.isEmpty() && rg_BatchNumber > rg_BatchNames.size();
        QString used, failure;
        // Files from a walk share the identity of the walked folder; those from the result list
        // look up their own parent's.
        if (!classifyOne({file, walked ? walked : resultFolderOf(file)}, newPath, used, failure)) {
            if (!failure.isEmpty())
                m_failures.append(plat::trashFailureLine(file, failure));
            continue;
        }
        const qint32 c = ++rg_ClassifiedCount;
        // The counter is raised just for a file short of a name, and firstShort is true for the
        // first of them. That file also opens a batch, since the batch number changes only at the
        // end of one, so the listing block below is sure to see it.
        const bool firstShort = shortOfNames && ++rg_ShortOfNamesCount == 1;
        // The first and the last file of every batch show where it goes; the first batch short of
        // a name always.
        const bool firstOfBatch = (c - 1) % rg_BatchSize == 0;
        if (firstOfBatch || c % rg_BatchSize == 0) {
            if (c % rg_BatchSize == 0)
                ++rg_BatchNumber;
            // Keeps the listing short: entries come from the first 100 batches, two for each at
            // most, plus the first file that found no batch name.
            if ((c - 1) / rg_BatchSize < 100 || firstShort) {
                if (!rg_NewPathListing.isEmpty())
                    rg_NewPathListing += QStringLiteral("\r\n\r\n");
                rg_NewPathListing += QStringLiteral("【原文件路径】") + plat::displayPath(file) +
                                     QStringLiteral("\r\n【新文件路径】") + plat::displayPath(used);
            }
        }
    }
    return 0;
}

}  // namespace rg_Quorin_app
