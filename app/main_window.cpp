/*
 * Builds and runs the program's main window: the filter panels, the result list, the name-clash
 * panel and the banner. Construction sets defaults and binds the walks and the compare pool;
 * onCreate binds the controls' events and creates their windows; onCreated sets up the list,
 * groups the options, loads the settings and greys out what the choices do not use. After that,
 * clicks, drops and list events are handed to the operations. Closing goes through rg_OnClosing,
 * which first stops running work, then lets the editor ask about its documents, and saves this
 * window's settings after that.
 */
#include "app/main_window.h"
#include "engine/text_read_ahead.h"

#include "editor/editor_window.h"

#include "app/window_building.h"
#include "controls/control_state_store.h"
#include "platform/active_runs.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "util/shell_commands.h"
#include "util/ui/icon_cache.h"
#include "util/ui/title_hint.h"

#include <QCloseEvent>
#include <QPointer>

#include <utility>

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

// Stands at global scope because Q_INIT_RESOURCE declares the resource's init function where it is
// used; inside a namespace that would name a function that does not exist. rg_CreateMainWindow
// calls it before loading the icon from the resources.
static void initAppResources() { Q_INIT_RESOURCE(app); }

namespace rg_Quorin_app {

namespace {

const QString kSmallFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
const QString kComboFont = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
// The bands and the options on them share this colour. makeOption gives it to the back and border
// of all four states, so an option's box does not stand out from its band in any state.
constexpr qint32 kBandColor = 0xE3D8CA;

void setAllStates(std::array<qint32, 4>& quad, qint32 color) { quad.fill(color); }

void makePanel(rg_VelmoraXuanZeGa6& panel, QWidget* parent, int x, int y, int w, int h, int id, const QString& title)
{
    panel.setColorPreset(4);
    panel.setObjectName(QString::number(id));
    panel.createWindow(parent, x, y, w, h, id);
    panel.rg_SetTabHeight(40);
    panel.rg_ShowPageBorder();
    panel.rg_EnablePageArea();
    panel.rg_SetTabsText(title);
}

// Makes one option of a filter row. Callers create a row from right to left, since each new option
// goes below the ones before it: 修改时间 spans 316 to 316 + 165 = 481, and 访问时间, made earlier at 438,
// stays visible and clickable over that end. Pass checked for one option of a row only; the rows
// here do so for 不.
void makeOption(rg_VelmoraXuanZhongKuang1& box, QWidget* parent, int x, int y, int w, int h, int id,
                const QString& caption, const QString& tip = QString(), bool checked = false)
{
    box.setObjectName(QString::number(id));
    box.rg_SetCaption(caption);
    box.rg_TextColors = {0x606060, 0x800080, 0x606060, 0xC0C0C0};
    setAllStates(box.rg_BackColors, kBandColor);
    setAllStates(box.rg_BorderColors, kBandColor);
    if (!tip.isEmpty())
        box.rg_SetTipText(tip);
    box.rg_Checked = checked ? 1 : 0;
    box.rg_RadioStyle = 1;  // joins its group when the window is shown
    box.createWindow(parent, x, y, w, h, id);
    // The options overlap their left neighbours' empty right ends: earlier ones stay on top.
    box.lower();
}

// Call it after the options of the same row. Both helpers send their control to the bottom, so an
// option made after the band would end up under it and be covered.
void makeBand(plat::ui::StaticLabel& band, QWidget* parent, int x, int y, int w, int h, int id)
{
    band.setObjectName(QString::number(id));
    band.setBackColor(kBandColor);
    band.createWindow(parent, x, y, w, h, id);
    band.lower();  // the options of the panel lie over it
}

void makeTextLabel(rg_VelmoraBiaoQian2& label, QWidget* parent, int x, int y, int w, int h, int id,
                   const QString& caption, qint32 back, qint32 text, const QString& tip = QString())
{
    label.setObjectName(QString::number(id));
    label.rg_Caption = caption;
    label.rg_FontText = kSmallFont;
    label.rg_MainColor = back;
    label.rg_TextColor = text;
    label.rg_LineStyle = -1;
    label.rg_MarkerWidth = -1;
    if (!tip.isEmpty())
        label.setTipText(tip);
    label.createWindow(parent, x, y, w, h, id);
}

}  // namespace

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei() { rg_InitMembers(); }

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei()
{
    // The warm-up thread has to be joined first: destroying a std::thread that is still joinable
    // ends the program with std::terminate. Destruction therefore waits until that work is done.
    if (m_charsetWarmUp.joinable())
        m_charsetWarmUp.join();
    rg_Destroy();
}

// Called from the constructor, before a window exists. The bindings made here name
// rg_EventReceiver as their receiver, so the single detachEvents in rg_Destroy cuts them all; a
// handler bound to another receiver would not be covered by that call.
void rg_ZhuChuangKouLei::rg_InitMembers()
{
    // The first six ids are the header images and the last two the row images; rg_SetupResultList
    // splits them by position. 516 stands in both parts, once for each size.
    rg_ListIconIds = {512, 513, 514, 515, 516, 517, 508, 516};
    rg_ClashAnswer = -1;
    rg_ClashDontAsk = rg_ClashAbort = 0;
    rg_DeleteStop = 0;
    for (auto& stop : rg_OperationStops)
        stop = 0;
    rg_EditorWindow = nullptr;
    rg_MatchAllKeywords = rg_MatchNoKeyword = 0;
    rg_LengthMin = rg_LengthMax = 0;
    rg_MemoryCache = 1;
    rg_MoveToParentCopyMode = rg_MoveToParentState = rg_MoveToParentCount = 0;
    setWindowTitle(QStringLiteral("Velmora·Pellidor v[版本名称]"));
    rg_ComparePool.setTakeLast(true);
    rg_ComparePool.setColumnCount(2);
    for (auto* group : {&rg_TextOptionGroup, &rg_LengthOptionGroup, &rg_TimeOptionGroup, &rg_DuplicateOptionGroup})
        group->rg_MemberChecked.bind(&rg_EventReceiver, [this](rg_VelmoraXuanZhongKuangChanXuanLei1* source, qint64,
                                                               rg_VelmoraXuanZhongKuang1*,
                                                               qint32 index) { rg_ApplyLengthType(source, index); });
    // Both walks share rg_OnWalkFiles, which passes the walk on so that the two can be told apart.
    // The handler's result goes back to the walk.
    for (auto* walk : {&rg_FilterWalk, &rg_MoveToParentWalk})
        walk->rg_FolderFilesListed.bind(
            &rg_EventReceiver, [this](rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& source,
                                      rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files,
                                      const QString& folder) { return rg_OnWalkFiles(source, files, folder); });
    rg_ComparePool.rg_TaskWithTwoInts.bind(
        &rg_EventReceiver, [this](rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei* pool, qint64, qint64 queuedIndex,
                                  qint64 otherIndex) { rg_OnPoolTask(pool, queuedIndex, otherIndex); });
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

// Does its work once; m_destroyed makes a second call return at once. Handlers are detached before
// the editor is deleted, so an event fired during the deletion does not reach a window that is
// being taken down.
void rg_ZhuChuangKouLei::rg_Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Firings already on their way find no target from here on.
    rg_EventReceiver.detachEvents();
    // The pointer is already null while the editor's destructor runs, so code that looks at
    // rg_EditorWindow then finds none. After a completed close it is null before this, and
    // deleting null does nothing.
    delete std::exchange(rg_EditorWindow, nullptr);
    plat::ActiveRuns::setAllEndedCallback({});
}

bool rg_ZhuChuangKouLei::rg_CreateMainWindow()
{
    if (!createWindow(nullptr, 0, 0, DesignWidth, DesignHeight, 0))
        return false;
    initAppResources();
    setWindowIcon(QIcon(QStringLiteral(":/app/pellidor.svg")));
    plat::ui::placeCentred(*this, nullptr);
    show();
    return true;
}

// The controls are members and exist since construction, so their events can be bound before their
// windows are created. Anything a control fires while it is being built already finds its handler.
void rg_ZhuChuangKouLei::onCreate()
{
    rg_BindEvents();
    rg_CreateChildren();
}

void rg_ZhuChuangKouLei::onCreated()
{
    // Assigning to a std::thread that is still joinable would end the program, so a repeated call
    // keeps the first thread. The lambda captures nothing and so does not touch this window; the
    // destructor joins it.
    if (!m_charsetWarmUp.joinable())
        m_charsetWarmUp = std::thread([] { rg_Velmora_MingLingJi::detail::systemCharsetRuns(); });
    rg_InitOnShown();
}

// The controls that rg_BindEvents gives its click handlers. Options and checks are listed beside
// the plain buttons. A new control has to be added here, or its clicks do not reach
// rg_RunResultOperation through that loop.
QList<rg_VelmoraAnNiu1*> rg_ZhuChuangKouLei::clickableControls()
{
    return {&rg_NameClashCloseButton, &rg_NameClashDontAskCheck,
            &rg_OverwriteButton,      &rg_AutoRenameButton,
            &rg_SkipButton,           &rg_SampleDedupCheck,
            &rg_DupContentOption,     &rg_DupNameOption,
            &rg_DupSizeOption,        &rg_DupDigestOption,
            &rg_DupOffOption,         &rg_TimeAccessedOption,
            &rg_TimeModifiedOption,   &rg_TimeCreatedOption,
            &rg_TimeOffOption,        &rg_ExcludeBlanksCheck,
            &rg_ExcludeHtmlTagsCheck, &rg_LengthNameOption,
            &rg_LengthTextOption,     &rg_LengthSizeOption,
            &rg_LengthOffOption,      &rg_TextBothOption,
            &rg_TextContentOption,    &rg_TextNameOption,
            &rg_PasteButton,          &rg_TextOffOption,
            &rg_ExportButton,         &rg_CopyNamesButton,
            &rg_CopyPathsButton,      &rg_ViewButton,
            &rg_LocateButton,         &rg_OpenButton,
            &rg_CopyToButton,         &rg_MoveToButton,
            &rg_DeleteButton,         &rg_SelectAllButton,
            &rg_StartButton,          &rg_IgnoreCaseCheck};
}

void rg_ZhuChuangKouLei::rg_BindEvents()
{
    // Left clicks of all listed controls arrive in rg_RunResultOperation with 0. A right click
    // goes there only from the delete button and carries 1, which the button's tip announces as
    // deleting without the recycle bin.
    for (rg_VelmoraAnNiu1* control : clickableControls()) {
        control->rg_Clicked.bind(&rg_EventReceiver,
                                 [this](rg_VelmoraAnNiu1* source, qint64) { rg_RunResultOperation(source, 0); });
        control->rg_RightClicked.bind(&rg_EventReceiver, [this](rg_VelmoraAnNiu1* source, qint64) {
            if (source == &rg_DeleteButton)
                rg_RunResultOperation(source, 1);
        });
    }
    for (rg_VelmoraBiaoQian2* label : {&rg_NameClashSourceLabel, &rg_NameClashTargetLabel, &rg_NameClashTitleLabel})
        label->rg_LeftButtonDown.bind(&rg_EventReceiver, [this](rg_VelmoraBiaoQian2* source, qint64, qint32, qint32) {
            rg_OnLabelClicked(source);
        });
    rg_ResultList.rg_RowDoubleClicked.bind(&rg_EventReceiver, [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 row,
                                                                     qint32) { rg_OpenRowFile(list, row); });
    rg_ResultList.rg_RowRightButtonDown.bind(&rg_EventReceiver,
                                             [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 row, qint32) {
                                                 rg_LocateRowFile(list, row);
                                                 return 0;
                                             });
    rg_ResultList.rg_CellEditCommitted.bind(
        &rg_EventReceiver,
        [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 row, qint32 column, const QString& oldText,
               const QString& newText) { return rg_RenameRowFile(list, row, column, oldText, newText); });
    rg_ResultList.rg_HeaderClicked.bind(&rg_EventReceiver,
                                        [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 column) {
                                            if (list == &rg_ResultList)
                                                rg_OnHeaderClicked(column);
                                        });
    rg_ResultList.rg_CellEditStarting.bind(
        &rg_EventReceiver, [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32, qint32 column, qint32, qint32&) {
            // Only file names are renamed in place.
            return list == &rg_ResultList && column != 0 ? 1 : 0;
        });
    // A drop arrives as one firing per path. With count 3, indexes 0 and 1 only add to
    // m_startDropped; at index 2, 2 + 1 >= 3 starts the filter with all three. std::exchange
    // empties the member before rg_StartFilter runs, so a drop that arrives during the filter
    // begins a new list.
    m_startDrop.rg_FilesDropped.bind(
        &rg_EventReceiver, [this](auto*, qint64, qint32 count, qint32 index, const QString& path, const QString&) {
            m_startDropped.append(path);
            if (index + 1 >= count)
                rg_StartFilter(std::exchange(m_startDropped, {}));
        });
    m_listDrop.rg_FilesDropped.bind(
        &rg_EventReceiver, [this](auto*, qint64, qint32 count, qint32 index, const QString& path, const QString&) {
            m_listDropped.append(path);
            if (index + 1 >= count)
                rg_AddDroppedFilesToList(std::exchange(m_listDropped, {}));
        });
    rg_Banner.rg_ToolSlotClicked.bind(
        &rg_EventReceiver,
        [this](rg_Velmora_GongNengChuangKou::rg_VelmoraPinPaiHengFuLei1* banner, qint64, qint32 slot) -> qint32 {
            rg_HandleToolButton(banner, slot);
            return 0;
        });
}

// Positions count from the parent given, which is the form or one of its panels. The order of
// creation matters, because in Qt a new sibling lies on top of the older ones; the raise and lower
// calls put right the places where controls overlap the other way. The choices and texts set here
// are the defaults, as they stand before rg_LoadOrSaveSettings(0) runs.
void rg_ZhuChuangKouLei::rg_CreateChildren()
{
    QWidget* form = this;

    // The name-clash panel, hidden until a move or copy meets an existing name.
    rg_NameClashPanel.setObjectName(QStringLiteral("101"));
    rg_NameClashPanel.setBackColor(0xFFFFFF);
    rg_NameClashPanel.createWindow(form, 654, 322, 538, 175, 101);
    rg_NameClashPanel.hide();
    QWidget* clash = &rg_NameClashPanel;
    rg_NameClashCloseButton.rg_TextColors.fill(0xFFFF);
    setAllStates(rg_NameClashCloseButton.rg_BackColors, 0xC06000);
    setAllStates(rg_NameClashCloseButton.rg_BorderColors, 0xC06000);
    makeButton(rg_NameClashCloseButton, clash, 501, 0, 37, 35, 102, QStringLiteral("×"), -1,
               QStringLiteral("点击后就会退出操作"), QStringLiteral("微软雅黑, 25, 0, 0, 0, 0, 0"));
    makeTextLabel(rg_NameClashSourceLabel, clash, 15, 110, 507, 27, 103, QStringLiteral("来源文件夹："), 0xFFFFFF,
                  0x606060, QStringLiteral("点击跳到来源文件"));
    setAllStates(rg_NameClashDontAskCheck.rg_BackColors, 0xFFFFFF);
    setAllStates(rg_NameClashDontAskCheck.rg_BorderColors, 0xFFFFFF);
    makeCheck(rg_NameClashDontAskCheck, clash, 405, 63, 128, 27, 104, QStringLiteral("本次不再询问"),
              QStringLiteral("后面相同文件按照左边按钮所选操作"));
    makeTextLabel(rg_NameClashTargetLabel, clash, 15, 138, 507, 27, 105, QStringLiteral("目的文件名："), 0xFFFFFF,
                  0x606060, QStringLiteral("点击定位已存在的文件"));
    // The title bar is a filled band with white text, and the close box lies on it.
    rg_NameClashTitleLabel.setBackColor(0xC06000);
    makeTextLabel(rg_NameClashTitleLabel, clash, 0, 0, 538, 37, 106,
                  QStringLiteral("  目的文件夹中已存在相同文件，请选择如何操作："), 0xC06000, 0xFFFFFF);
    // The title label was created later and covers x 0 to 538, the close box's 501 to 538
    // included. Without this the box could be neither seen nor clicked.
    rg_NameClashCloseButton.raise();
    const QString answerFont = QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0");
    makeButton(rg_OverwriteButton, clash, 17, 57, 107, 40, 107, QStringLiteral("覆盖"), 0x000080, {}, answerFont);
    makeButton(rg_AutoRenameButton, clash, 122, 57, 129, 40, 108, QStringLiteral("自动改名"), 0x000080, {}, answerFont);
    makeButton(rg_SkipButton, clash, 249, 57, 107, 40, 109, QStringLiteral("跳过"), 0x000080, {}, answerFont);

    // Duplicate panel.
    makePanel(rg_DuplicatePanel, form, 9, 493, 565, 96, 110, QStringLiteral("重复筛选"));
    QWidget* dup = &rg_DuplicatePanel;
    makeCheck(
        rg_SampleDedupCheck, dup, 469, 53, 95, 30, 111, QStringLiteral("采样去重"),
        QStringLiteral("软件是通过采样连续汉字或单词来比对不同文件之间是否相似，对采样词组去重的话，重复结果可能会"
                       "更少一些，因为精度更高，但不代表就更准确，看具体情况。"),
        true);
    makeCombo(
        rg_CacheModeCombo, dup, 341, 53, 115, 30, 112,
        {.caption = QStringLiteral("缓存使用"),
         .items = QStringLiteral("文件\r\n内存"),
         .index = 1,
         .tip = QStringLiteral("内存缓存可能会快一些，但文件量巨大就可能承受不了，就需要选文件缓存。如果硬盘速度够快"
                               "（比如7000M固态硬盘），那文件缓存和内存缓存在速度上没什么区别")});
    // Choices count from 0, so 2 starts with 保留一个不列出: of five alike files it lists four.
    makeCombo(rg_ListDuplicatesCombo, dup, 11, 53, 203, 30, 113,
              {.caption = QStringLiteral("列出重复"),
               .items = QStringLiteral("只列出一个\r\n列出所有\r\n保留一个不列出"),
               .index = 2,
               .tip = QStringLiteral("如果有5个文件重复，保留一个不列出就意味着列出4个文件")});
    makeCombo(
        rg_SimilarityCombo, dup, 223, 53, 109, 30, 114,
        {.caption = QStringLiteral("相似度"),
         .items = QStringLiteral("100%\r\n98%\r\n95%\r\n93%\r\n90%\r\n80%\r\n70%\r\n60%\r\n50%\r\n40%\r\n30%\r\n20%"
                                 "\r\n10%"),
         .index = 4});
    makeOption(rg_DupContentOption, dup, 469, 9, 101, 23, 115, QStringLiteral("文本内容"),
               QStringLiteral("就是txt、html文件的文本内容"));
    makeOption(rg_DupNameOption, dup, 383, 9, 86, 23, 116, QStringLiteral("文件名"));
    makeOption(rg_DupSizeOption, dup, 281, 9, 104, 23, 117, QStringLiteral("文件大小"));
    makeOption(rg_DupDigestOption, dup, 175, 9, 103, 23, 118, QStringLiteral("文件MD5"));
    makeOption(rg_DupOffOption, dup, 121, 9, 70, 23, 119, QStringLiteral("不"), {}, true);
    makeBand(rg_DuplicateOptionBand, dup, 90, 7, 481, 27, 120);

    // Time panel.
    makePanel(rg_TimePanel, form, 9, 387, 565, 96, 121, QStringLiteral("时间筛选"));
    QWidget* time = &rg_TimePanel;
    makeCombo(
        rg_TimeCompareCombo, time, 469, 53, 85, 30, 122,
        {.caption = QStringLiteral("比较"),
         .items = QStringLiteral("自动\r\n日期\r\n时间"),
         .index = 0,
         .tip = QStringLiteral("自动的话，当你输入的是日期就比较年月日，输入的是时间就比较时分秒，输入的是日期时间就"
                               "比较年月日时分秒")});
    const QString timeTip = QStringLiteral("弹出列表可选示例日期或时间");
    makeCombo(rg_EndTimeCombo, time, 239, 53, 222, 30, 123,
              {.caption = QStringLiteral("结束时间"),
               .items = QStringLiteral("2024/12/21 21:31:10\r\n2024/12/21\r\n21:31:10"),
               .index = 0,
               .tip = timeTip,
               .editable = true,
               .noDropButton = true,
               .dateTyping = true});
    makeCombo(rg_StartTimeCombo, time, 10, 53, 222, 30, 124,
              {.caption = QStringLiteral("开始时间"),
               .items = QStringLiteral("2012/12/21 15:31:10\r\n2012/12/21\r\n15:31:10"),
               .index = 0,
               .tip = timeTip,
               .editable = true,
               .noDropButton = true,
               .dateTyping = true});
    makeOption(rg_TimeAccessedOption, time, 438, 9, 149, 23, 125, QStringLiteral("访问时间"),
               QStringLiteral("文件被最后读取内容的时间。如果本软件使用了文本内容的相关筛选就会发生读取，就会即刻改变访"
                              "问时间"));
    makeOption(rg_TimeModifiedOption, time, 316, 9, 165, 23, 126, QStringLiteral("修改时间"),
               QStringLiteral("文件被最后写入新内容的时间"));
    makeOption(rg_TimeCreatedOption, time, 194, 9, 133, 23, 127, QStringLiteral("创建时间"),
               QStringLiteral("文件第一次出现在硬盘的时间"));
    makeOption(rg_TimeOffOption, time, 121, 9, 70, 23, 128, QStringLiteral("不"), {}, true);
    makeBand(rg_TimeOptionBand, time, 90, 8, 481, 27, 129);

    // Length panel.
    makePanel(rg_LengthPanel, form, 9, 280, 565, 96, 130, QStringLiteral("长度筛选"));
    QWidget* length = &rg_LengthPanel;
    makeCheck(rg_ExcludeBlanksCheck, length, 418, 53, 142, 30, 131, QStringLiteral("不包括空白字符"));
    makeCheck(rg_ExcludeHtmlTagsCheck, length, 260, 53, 160, 30, 132, QStringLiteral("不包括HTML标签"));
    makeCombo(
        rg_LengthCombo, length, 11, 53, 143, 30, 133,
        {.caption = QStringLiteral("长度"),
         .items = QStringLiteral("范围数值||-1||1\r\n1-3\r\n3-10\r\n5-20\r\n20-50\r\n50-100\r\n100-500\r\n500-1000"
                                 "\r\n大于小于数值||-1||1\r\n>1000\r\n<1000\r\n>300\r\n<300\r\n约等数值10%||-1||"
                                 "1\r\n1\r\n5\r\n10\r\n100\r\n1000\r\n约等数值百分比||-1||1\r\n5%1\r\n10%5\r\n15%"
                                 "10\r\n20%100\r\n25%1000\r\n精确数值||-1||1\r\n=1\r\n=5\r\n=10\r\n=100\r\n=1000"),
         .index = 2,
         .editable = true});
    makeCombo(rg_UnitCombo, length, 165, 53, 79, 30, 134,
              {.caption = QStringLiteral("单位"), .items = QStringLiteral("B\r\nKB\r\nMB\r\nGB\r\nTB"), .index = 1});
    makeOption(rg_LengthNameOption, length, 438, 9, 149, 23, 135, QStringLiteral("文件名字数"));
    makeOption(rg_LengthTextOption, length, 316, 9, 165, 23, 136, QStringLiteral("文本字数"),
               QStringLiteral("就是txt、html文件的文本字数"));
    makeOption(rg_LengthSizeOption, length, 194, 9, 133, 23, 137, QStringLiteral("文件大小"));
    makeOption(rg_LengthOffOption, length, 121, 9, 70, 23, 138, QStringLiteral("不"), {}, true);
    makeBand(rg_LengthOptionBand, length, 90, 7, 481, 27, 139);

    // Text panel.
    makePanel(rg_TextPanel, form, 9, 98, 565, 171, 140, QStringLiteral("文字筛选"));
    QWidget* text = &rg_TextPanel;
    makeOption(rg_TextBothOption, text, 410, 9, 160, 23, 141, QStringLiteral("文件名和文本内容"));
    makeOption(rg_TextContentOption, text, 295, 9, 144, 23, 142, QStringLiteral("文本内容"));
    makeOption(rg_TextNameOption, text, 194, 9, 112, 23, 143, QStringLiteral("文件名"));
    makeCombo(
        rg_MatchModeCombo, text, 11, 128, 539, 30, 144,
        {.caption = QStringLiteral("匹配模式"),
         .items = QStringLiteral("{参数分隔符}其它分隔符\r\n一行一个关键字，有一个匹配就行\r\n一行一个关键字，所有关"
                                 "键字都要匹配\r\n一行一个关键字，不允许匹配任何关键字\r\n*代表任意个字符，?代表1"
                                 "个字符，|隔开多段文字\r\n*代表任意个字符，?代表1个字符，|隔开多段文字（反向匹配"
                                 "）\r\n正则表达式\r\n正则表达式（反向匹配）"),
         .index = 0});
    rg_PasteButton.setObjectName(QStringLiteral("145"));
    rg_PasteButton.rg_SetImageSize(15);
    rg_PasteButton.rg_SetImageFromResource(501);
    rg_PasteButton.rg_BackColors[0] = 0xFFFFFF;
    rg_PasteButton.rg_BorderColors[0] = 0xFFFFFF;
    rg_PasteButton.rg_SetCaption(QString());
    rg_PasteButton.rg_SetTipText(QStringLiteral("粘贴"));
    // The keyword box leaves the right end of its row to the case check; the paste button sits in
    // its lower right corner, above it.
    rg_PasteButton.createWindow(text, 393, 97, 24, 24, 145);
    makeCombo(rg_KeywordCombo, text, 11, 54, 425, 68, 146,
              {.caption = QStringLiteral("关键文字"),
               .editable = true,
               .noDropButton = true,
               .multiLine = true,
               .text = QStringLiteral("人工智能\r\n外星人\r\n新世纪")});
    // The button was created before the keyword box and therefore lies under it: it takes x 393 to
    // 417 and y 97 to 121, inside the box's 11 to 436 and 54 to 122. It has to come to the front
    // again here.
    rg_PasteButton.raise();
    makeOption(rg_TextOffOption, text, 121, 9, 70, 23, 147, QStringLiteral("不"), {}, true);
    makeBand(rg_TextOptionBand, text, 90, 7, 481, 27, 148);

    // Result area.
    makeButton(rg_ExportButton, form, 1221, 106, 48, 29, 149, QStringLiteral("导出"), 0xC06000,
               QStringLiteral("导出路径到txt"));
    makeButton(rg_CopyNamesButton, form, 1069, 106, 77, 29, 150, QStringLiteral("复制名称"), 0xC06000);
    makeButton(rg_CopyPathsButton, form, 1145, 106, 77, 29, 151, QStringLiteral("复制路径"), 0xC06000);
    makeButton(rg_ViewButton, form, 1008, 106, 48, 29, 152, QStringLiteral("查看"), 0xE03058,
               QStringLiteral("使用内置的记事本程序快速查看和编辑文本内容"));
    makeButton(rg_LocateButton, form, 962, 106, 48, 29, 153, QStringLiteral("定位"), 0xE03058);
    makeButton(rg_OpenButton, form, 915, 106, 48, 29, 154, QStringLiteral("打开"), 0xE03058);
    makeButton(rg_CopyToButton, form, 838, 106, 61, 29, 155, QStringLiteral("复制到"), 0x004993,
               QStringLiteral("复制过程再次点击可以停止"));
    makeButton(rg_MoveToButton, form, 778, 106, 61, 29, 156, QStringLiteral("移动到"), 0x004993,
               QStringLiteral("移动过程再次点击可以停止"));
    makeButton(rg_DeleteButton, form, 732, 106, 48, 29, 157, QStringLiteral("删除"), 0x004993,
               QStringLiteral("删除到回收站，右击直接删除（无法恢复），删除过程再次点击停止"));
    makeButton(rg_SelectAllButton, form, 685, 106, 48, 29, 158, QStringLiteral("全选"), 0x004993);

    // Filter controls at the bottom left.
    makeCombo(
        rg_FilterCombo, form, 238, 674, 337, 33, 159,
        {.caption = QStringLiteral("过滤器"),
         .items = QStringLiteral("{参数分隔符}其它分隔符\r\n*.*\r\n*.txt\r\n*.htm|*.html\r\n*.htm|*.html|*.txt\r\n*"
                                 ".ini\r\n*.css\r\n*.js\r\n*.php\r\n*.jsp\r\n*.do\r\n*.cpp\r\n*.c\r\n*.h\r\n*.py"),
         .index = 0,
         .editable = true,
         .font = kComboFont});
    rg_StartButton.rg_LeftPadding = 10;
    makeButton(rg_StartButton, form, 9, 599, 565, 64, 160, QStringLiteral("开始筛选"), 0x008000, {},
               QStringLiteral("微软雅黑, 18, 0, 0, 0, 0, 0"));
    makeCombo(
        rg_DepthCombo, form, 9, 674, 218, 33, 161,
        {.caption = QStringLiteral("读取"),
         .items = QStringLiteral("仅该文件夹\r\n所有子文件夹\r\n1层子文件夹\r\n2层子文件夹\r\n3层子文件夹\r\n4层子文"
                                 "件夹\r\n5层子文件夹\r\n6层子文件夹\r\n7层子文件夹\r\n8层子文件夹\r\n9层子文件夹"
                                 "\r\n10层子文件夹\r\n50层子文件夹\r\n100层子文件夹"),
         .index = 1,
         .font = kComboFont});

    rg_ResultList.setObjectName(QStringLiteral("162"));
    // A second, slower click on a file's name renames it in place; a click below the rows
    // clears the selection.
    rg_ResultList.rg_ClickToEdit = 1;
    rg_ResultList.rg_ClickClearsSelection = 1;
    rg_ResultList.createWindow(form, 585, 141, 683, 565, 162);
    rg_ResultList.rg_EnableMultiSelect();
    m_startDrop.rg_RegisterWindow(&rg_StartButton);
    m_listDrop.rg_RegisterWindow(&rg_ResultList);

    rg_ResultTitleLabel.setObjectName(QStringLiteral("163"));
    rg_ResultTitleLabel.rg_Caption = QStringLiteral("筛选结果");
    rg_ResultTitleLabel.rg_FontText = kComboFont;
    rg_ResultTitleLabel.rg_LineStyle = -1;
    rg_ResultTitleLabel.createWindow(form, 585, 106, 677, 37, 163);

    rg_Banner.setObjectName(QStringLiteral("164"));
    rg_Banner.rg_SetHomePageUrl(QString());  // the address is a setting, empty by default
    rg_Banner.rg_ShowToolSlot1();
    rg_Banner.rg_SetToolSlot1Caption(QStringLiteral("文件统计"));
    rg_Banner.rg_ShowToolSlot2();
    rg_Banner.rg_SetToolSlot2Caption(QStringLiteral("文件归类"));
    rg_Banner.rg_SetToolSlotWidths();
    rg_Banner.rg_SetToolSlot3Caption(QStringLiteral("移到父目录"));
    rg_Banner.rg_ShowToolSlot3();
    rg_Banner.createWindow(form, 0, 0, 1278, 91, 164);
    rg_Banner.rg_SetToolSlot2Tip(QStringLiteral("使用变量构建动态归类路径（新文件路径），实现复杂的文件整理归类需求"));
    rg_Banner.rg_SetToolSlot1Tip(QStringLiteral("统计指定文件夹下的文件和子文件夹的数量"));
    rg_Banner.rg_SetToolSlot3Tip(QStringLiteral("移动所选文件夹下所有子目录中文件到该文件夹下，按下Ctrl键开始则复制"));

    // Right of the keyword box, on the text panel's body, clear of every caption.
    makeCheck(rg_IgnoreCaseCheck, form, 447, 152, 112, 30, 165, QStringLiteral("忽略大小写"), {}, true);

    // The operation buttons lie on the title label's row, the case check over the text panel; the
    // result list's frame lies over the title label's empty lower edge.
    rg_ResultTitleLabel.lower();
    for (rg_VelmoraAnNiu1* b :
         {&rg_ExportButton, &rg_CopyNamesButton, &rg_CopyPathsButton, &rg_ViewButton, &rg_LocateButton, &rg_OpenButton,
          &rg_CopyToButton, &rg_MoveToButton, &rg_DeleteButton, &rg_SelectAllButton})
        b->raise();
    // The check is a child of the form, not of the text panel, so its place counts from the form:
    // the keyword box ends at 9 + 11 + 425 = 445, and the check begins at 447. As a sibling of the
    // panel it must lie above it to be seen.
    rg_IgnoreCaseCheck.raise();
    // Stays the last raise. The panel's area, x 654 to 1192 and y 322 to 497, lies wholly within
    // the result list's 585 to 1268 and 141 to 706, so it has to be above the list to be seen when
    // it is shown.
    rg_NameClashPanel.raise();
}

// The order matters. The option groups are filled before the settings are synced, since an empty
// group would offer rg_SyncRadioGroup no options. The enabled states are applied last, from what
// the load left checked, and for each group, whether or not loading fired a change.
void rg_ZhuChuangKouLei::rg_InitOnShown()
{
    rg_Velmora_MingLingJi::registerMainWindow(this);
    rg_SetupResultList(rg_ResultList, QStringLiteral("文件名"));
    rg_RegisterOptionGroups();
    rg_LoadOrSaveSettings(0);
    for (auto* group : {&rg_TextOptionGroup, &rg_LengthOptionGroup, &rg_TimeOptionGroup, &rg_DuplicateOptionGroup})
        rg_ApplyLengthType(group, checkedIndex(*group));
}

// Returns the position of the first checked member and skips null entries. With none checked, or
// with an empty group, it gives 0, which is the 不 option in all four groups, so the filter counts
// as off.
qint32 rg_ZhuChuangKouLei::checkedIndex(const rg_VelmoraXuanZhongKuangChanXuanLei1& group)
{
    for (qsizetype i = 0; i < group.rg_Members.size(); ++i) {
        if (group.rg_Members[i] && group.rg_Members[i]->rg_Checked)
            return qint32(i);
    }
    return 0;
}

void rg_ZhuChuangKouLei::rg_SetupResultList(rg_VelmoraChaoLieKuang1& list, const QString& firstTitle)
{
    const int header = 26;
    // Added through the list so that it knows the icons' size: the text starts right of them.
    for (int i = 0; i < 6; ++i)
        list.rg_AddHeaderImage({}, rg_Velmora_MingLingJi::resourceIconImage(rg_ListIconIds[i], header, header));
    const int row = 24;
    for (int i = 6; i < 8; ++i)
        list.rg_AddRowImage({}, rg_Velmora_MingLingJi::resourceIconImage(rg_ListIconIds[i], row, row));
    // rg_OnHeaderClicked relies on this order of columns: its table for five columns expects the
    // size at 1, the time at 2, the word count at 3 and the folder at 4. Change both together.
    list.rg_InsertColumn(-1, firstTitle, 300, 0);
    list.rg_InsertColumn(-1, QStringLiteral("文件大小"), 115, 1);
    list.rg_InsertColumn(-1, QStringLiteral("文件时间"), 165, 2);
    list.rg_InsertColumn(-1, QStringLiteral("字数"), 115, 3);
    list.rg_InsertColumn(-1, QStringLiteral("所在文件夹"), 500, 4);
    list.rg_AutoRedraw = 1;
    list.rg_LayoutAndRedraw(0, 0);
}

// A member's position here is the index rg_ApplyLengthType tests, so the order must not be changed
// alone. In the length group 0 is 不, 1 the file size, 2 the text length and 3 the name length; in
// the duplicate group 3 is the name and 4 the content.
void rg_ZhuChuangKouLei::rg_RegisterOptionGroups()
{
    auto fill = [](rg_VelmoraXuanZhongKuangChanXuanLei1& group,
                   std::initializer_list<rg_VelmoraXuanZhongKuang1*> boxes) {
        for (auto* box : boxes)
            group.addMember(box);
    };
    fill(rg_TextOptionGroup, {&rg_TextOffOption, &rg_TextNameOption, &rg_TextContentOption, &rg_TextBothOption});
    fill(rg_LengthOptionGroup, {&rg_LengthOffOption, &rg_LengthSizeOption, &rg_LengthTextOption, &rg_LengthNameOption});
    fill(rg_TimeOptionGroup,
         {&rg_TimeOffOption, &rg_TimeCreatedOption, &rg_TimeModifiedOption, &rg_TimeAccessedOption});
    fill(rg_DuplicateOptionGroup,
         {&rg_DupOffOption, &rg_DupDigestOption, &rg_DupSizeOption, &rg_DupNameOption, &rg_DupContentOption});
}

// Mode 0 loads and any other value saves. The same sync calls serve both ways: the direction lies
// in the store's rg_ModeFlag and the place in its current section. The store is shared, so both
// are set before the first sync call. A control whose state is to be remembered needs a line here.
void rg_ZhuChuangKouLei::rg_LoadOrSaveSettings(qint32 mode)
{
    auto& store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;
    store.rg_ModeFlag = mode;
    store.setCurrentSection(QStringLiteral("主界面"));
    store.rg_SyncRadioGroup(rg_TextOptionGroup, QStringLiteral("文字筛选"));
    store.rg_SyncRadioGroup(rg_LengthOptionGroup, QStringLiteral("长度筛选"));
    store.rg_SyncRadioGroup(rg_TimeOptionGroup, QStringLiteral("时间筛选"));
    store.rg_SyncRadioGroup(rg_DuplicateOptionGroup, QStringLiteral("重复筛选"));
    // The last argument of these combo calls is 1 for the boxes created as editable and 0 for
    // those that only offer a list.
    store.rg_SyncComboBox(rg_KeywordCombo, QString(), 1);
    store.rg_SyncComboBox(rg_MatchModeCombo, QString(), 0);
    // Named explicitly, unlike the other combos: rg_ApplyLengthType changes this box's caption
    // between 长度, 大小 and 字数.
    store.rg_SyncComboBox(rg_LengthCombo, QStringLiteral("长度"), 1);
    store.rg_SyncComboBox(rg_UnitCombo, QString(), 0);
    store.rg_SyncCheckBox(rg_ExcludeHtmlTagsCheck, QString());
    store.rg_SyncCheckBox(rg_ExcludeBlanksCheck, QString());
    store.rg_SyncComboBox(rg_StartTimeCombo, QString(), 1);
    store.rg_SyncComboBox(rg_EndTimeCombo, QString(), 1);
    store.rg_SyncComboBox(rg_SimilarityCombo, QString(), 0);
    store.rg_SyncComboBox(rg_ListDuplicatesCombo, QString(), 0);
    store.rg_SyncComboBox(rg_CacheModeCombo, QString(), 0);
    store.rg_SyncCheckBox(rg_SampleDedupCheck, QString());
    store.rg_SyncComboBox(rg_DepthCombo, QString(), 0);
    store.rg_SyncComboBox(rg_FilterCombo, QString(), 1);
    store.rg_SyncButtonText(rg_StartButton, QString(), false);
    store.rg_SyncButtonText(rg_MoveToButton, QString(), false);
    store.rg_SyncButtonText(rg_CopyToButton, QString(), false);
    // The file is written last, when the controls above have all been synced into the store.
    if (mode != 0) {
        store.rg_SetText(QStringLiteral("移到父目录路径"), rg_MoveToParentFolder);
        store.rg_SaveToFile();
    } else {
        rg_MoveToParentFolder = store.rg_GetText(QStringLiteral("移到父目录路径"), rg_MoveToParentFolder);
    }
}

namespace {

// Only the look changes. rg_Checked is left alone, so an option that is greyed out for a while
// keeps its tick. The state is merely assigned, hence the redraw.
void setCheckEnabled(rg_VelmoraXuanZhongKuang1& box, bool enabled)
{
    box.rg_VisualState = enabled ? rg_VelmoraAnNiu1::Normal : rg_VelmoraAnNiu1::Disabled;
    box.rg_Redraw();
}

}  // namespace

// Enables the inputs that fit the chosen option and greys out the others. It serves all four
// groups, not just the length one, both on their change event and once at the start. An index
// below 1, thus also -1, counts as off.
qint32 rg_ZhuChuangKouLei::rg_ApplyLengthType(rg_VelmoraXuanZhongKuangChanXuanLei1* group, qint32 index)
{
    const bool off = index < 1;
    if (group == &rg_TextOptionGroup) {
        rg_KeywordCombo.rg_SetDisabled(off);
        rg_MatchModeCombo.rg_SetDisabled(off);
    } else if (group == &rg_LengthOptionGroup) {
        // Choosing the file size gives index 1: the caption turns to 大小, the number box and the
        // unit are enabled, and both text checks are greyed. Index 2 gives 字数 with the checks
        // enabled and the unit disabled; index 3 keeps 字数 and leaves only the number box. The
        // bounds test below keeps -1 from reading outside the list.
        static const QStringList captions = {QStringLiteral("长度"), QStringLiteral("大小"), QStringLiteral("字数"),
                                             QStringLiteral("字数")};
        if (index >= 0 && index < captions.size())
            rg_LengthCombo.rg_SetCaption(captions[index]);
        rg_LengthCombo.rg_SetDisabled(off);
        rg_UnitCombo.rg_SetDisabled(index != 1);
        setCheckEnabled(rg_ExcludeHtmlTagsCheck, index == 2);
        setCheckEnabled(rg_ExcludeBlanksCheck, index == 2);
    } else if (group == &rg_TimeOptionGroup) {
        rg_StartTimeCombo.rg_SetDisabled(off);
        rg_EndTimeCombo.rg_SetDisabled(off);
    } else if (group == &rg_DuplicateOptionGroup) {
        // Similarity applies to names (3) and contents (4), cache and sampling to contents only.
        // For the digest or the size, index 1 or 2, only the choice of which duplicates to list
        // remains.
        rg_SimilarityCombo.rg_SetDisabled(index != 3 && index != 4);
        rg_CacheModeCombo.rg_SetDisabled(index != 4);
        setCheckEnabled(rg_SampleDedupCheck, index == 4);
        rg_ListDuplicatesCombo.rg_SetDisabled(off);
    }
    return 0;
}

void rg_ZhuChuangKouLei::rg_OnResized()
{
    if (isMinimized())
        return;
    rg_Banner.setRect(KeepCoordinate, KeepCoordinate, width(), KeepSize);
    if (width() == 0 || height() == 0)
        return;
    // The margins grow with the scale but do not shrink below 11 and 12: at 1.5 they are int(16.5)
    // = 16 and 18, at 0.8 they stay 11 and 12. The list keeps its upper left corner; only its
    // right and lower edges follow the window.
    const double m = std::max(1.0, plat::ui::scaleFactor());
    rg_ResultList.setRect(KeepCoordinate, KeepCoordinate, width() - rg_ResultList.x() - int(11 * m),
                          height() - rg_ResultList.y() - int(12 * m));
}

void rg_ZhuChuangKouLei::onResized(int width, int height)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    rg_OnResized();
}

// True keeps the window open and false lets it close. Active runs are stopped and the close is put
// off; Cancel in the editor refuses it; otherwise the settings are saved and m_closed is set, so a
// later request returns false at once without saving again.
bool rg_ZhuChuangKouLei::rg_OnClosing()
{
    if (m_closed)
        return false;
    if (plat::ActiveRuns::anyActive()) {
        // Stop every run; the window closes by this same path once they have all ended.
        plat::ActiveRuns::stopAll();
        QPointer<rg_ZhuChuangKouLei> self(this);
        // The callback runs later, from the GUI thread's event loop. Should the last run end
        // before this line, its queued notice still finds the callback, since the loop goes on
        // only after this function returns. The new close comes back through rg_OnClosing; the
        // QPointer covers a window that is gone by then.
        plat::ActiveRuns::setAllEndedCallback([self] {
            if (self)
                self->close();
        });
        return true;
    }
    // Drops a callback left by an earlier close that had to wait. If Cancel below keeps the window
    // open, the end of some later run must not close it.
    plat::ActiveRuns::setAllEndedCallback({});
    if (rg_EditorWindow && rg_EditorWindow->hasWindow()) {
        rg_EditorWindow->rg_FindPanel.rg_LoadOrSaveSettings(1, true);
        rg_EditorWindow->rg_LoadOrSaveSettings(1);
        // Cancel at a save prompt keeps the program running; nothing else of the close happens.
        const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> editor(rg_EditorWindow);
        if (rg_EditorWindow->rg_CloseAllDocuments(1) == 1)
            return true;
        if (editor)
            editor->rg_DestroyWindow();
    }
    if (rg_EditorWindow) {
        // Released once no operation of it is running any more.
        rg_EditorWindow->deleteLater();
        // Cleared at once, so that rg_Destroy does not delete the editor a second time and
        // rg_GetTextEditorWindow does not hand out one that is about to go.
        rg_EditorWindow = nullptr;
    }
    // From here on the close can no longer be refused. Set earlier, the flag would make the next
    // attempt after a Cancel skip both the prompts and the saving.
    m_closed = true;
    rg_LoadOrSaveSettings(1);
    rg_Velmora_MingLingJi::saveSettingsOrTell(this);
    rg_Velmora_MingLingJi::rg_SaveIconCacheAndCloseInputBox();
    return false;
}

// Gives the one editor of this window, made on first use. The object can exist without a window;
// then only the window is created anew. An existing window is shown if it was hidden and otherwise
// returned as it is.
rg_DuoBiaoQianJiShiBenZhuChuangKouLei* rg_ZhuChuangKouLei::rg_GetTextEditorWindow()
{
    if (!rg_EditorWindow) {
        rg_EditorWindow = new rg_DuoBiaoQianJiShiBenZhuChuangKouLei();
        rg_EditorWindow->rg_Embedded = 1;
    }
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = rg_EditorWindow;
    if (editor->hasWindow()) {
        if (editor->isHidden())
            editor->show();
        return editor;
    }
    const double s = std::max(1.0, plat::ui::scaleFactor());
    editor->rg_CreateWindow(this, int(1100 * s), int(650 * s));
    plat::ui::placeCentred(*editor, this);
    editor->show();
    // Lets the new window handle its queued events before the caller goes on. Other waiting events
    // are handled here too, so handlers of the main window can run inside this call.
    QCoreApplication::processEvents();
    return editor;
}

void rg_ZhuChuangKouLei::closeEvent(QCloseEvent* event)
{
    if (rg_OnClosing()) {
        event->ignore();
        return;
    }
    event->accept();
}

void rg_ZhuChuangKouLei::rg_OnHeaderClicked(qint32 column)
{
    // Sort key per column: 0 text, 4 the row's value (the file size), 2 date, 1 number.
    static constexpr std::array<qint32, 5> fiveColumns{0, 4, 2, 1, 0};
    static constexpr std::array<qint32, 6> sixColumns{0, 4, 2, 0, 1, 0};
    // Kind 0, sorting as text, also covers a column outside the table. The tables differ by the
    // number of columns: a click on column 3 gives 1, a number sort, in a list of five, but 0 in
    // the table for six.
    qint32 kind = 0;
    if (rg_ResultList.columnCount() == 5) {
        if (column >= 0 && column < 5)
            kind = fiveColumns[column];
    } else if (column >= 0 && column < 6) {
        kind = sixColumns[column];
    }
    rg_ResultList.rg_Sort(kind, column);
}

qint32 rg_ZhuChuangKouLei::rg_OnWalkFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                                          rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder)
{
    return rg_FilterFolderFiles(walk, files, folder);
}

void rg_ZhuChuangKouLei::rg_OnPoolTask(rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei* pool, qint64 queuedIndex,
                                       qint64 otherIndex)
{
    if (pool != &rg_ComparePool)
        return;
    // Registered for the task's length: a close asked meanwhile stops the compare and waits for it.
    plat::ActiveRuns::Guard run(&m_compareStop);
    // Several tasks may run together, each registering the same flag. Every Guard adds its own
    // entry, so the flag leaves the list only when the last task has ended. The Guard needs its
    // name: an unnamed one would be destroyed before the compare starts.
    runCompareTask(queuedIndex, otherIndex);
}

// The path is taken from the label's tag text, not from the caption it shows. A press on the title
// label, which is bound to this handler too, does nothing.
void rg_ZhuChuangKouLei::rg_OnLabelClicked(rg_VelmoraBiaoQian2* label)
{
    // The name-clash panel's two paths are shown to be checked: a press shows the file itself.
    if (label == &rg_NameClashSourceLabel || label == &rg_NameClashTargetLabel)
        rg_Velmora_MingLingJi::rg_LocateInExplorer(label->tagText());
}

}  // namespace rg_Quorin_app
