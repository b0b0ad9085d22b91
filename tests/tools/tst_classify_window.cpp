// The classify window: its face and options, the template buttons, the run over a folder or the
// result list with batches, keywords, random order and dry run, and the safety of the transfers.
#include "../controls/control_probe.h"
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "editor/ui/rich_edit_box.h"
#include "pickers/input_box.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "platform/ui/scale.h"
#include "support/folder_swap.h"
#include "support/test_support.h"
#include "tools/classify_window.h"
#include "tree/folder_browse.h"
#include "util/path_commands.h"
#include "util/random.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

using namespace rg_Quorin_app;
using rg_Velmora_MingLingJi::rg_SharedInputBox;

namespace {

// Answers the summary (or any showing of the shared input box): records its texts, then confirms
// with a new text when one is given, else closes it.
class InputBoxAnswers {
public:
    // Watches for the box with a timer, so it also works while the code that opened the box is
    // still waiting in its own event loop. A tick that finds the box closed does nothing; lists
    // that stay empty therefore show that the box did not appear while the timer ran.
    explicit InputBoxAnswers(std::optional<QString> typed = std::nullopt) : m_typed(std::move(typed))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto& box = rg_SharedInputBox();
            if (!box.isOpen())
                return;
            // Both texts are noted before the answer is given, because setting a new text would
            // overwrite the one that was shown.
            information.append(box.informationBox()->toPlainText());
            inputs.append(box.input()->rg_GetText());
            if (m_typed) {
                box.input()->rg_SetText(*m_typed);
                box.rg_OnButtonClick(box.button(rg_Velmora_MingLingJi::rg_VelmoraShuRuKuangLei::ConfirmId));
            } else {
                // Without a typed text the box is closed unconfirmed, so the caller must keep what
                // it had.
                box.closeWindow();
            }
        });
        m_timer.start();
    }
    // Grows in step with inputs, one entry per tick that finds the box open. As the answer closes
    // the box, the size counts the showings.
    QStringList information;
    QStringList inputs;

private:
    std::optional<QString> m_typed;
    // Declared last and so destroyed first: no tick can reach the lists or the typed text after
    // they are gone.
    QTimer m_timer;
};

// Line breaks as the text boxes give them back.
QString lf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(u'\r'); }

// Sends a press and a release at the centre instead of calling the window's handler, so a button's
// disabled state takes part in what happens.
void click(QWidget& w)
{
    const QPoint centre(w.width() / 2, w.height() / 2);
    controlprobe::press(w, centre);
    controlprobe::release(w, centre);
}

// The same path with the right button, which starts a run on a start button and opens the folder
// on a choose button.
void rightClick(QWidget& w)
{
    const QPoint centre(w.width() / 2, w.height() / 2);
    controlprobe::press(w, centre, Qt::RightButton);
    controlprobe::release(w, centre, Qt::RightButton);
}

// The parent folders are made first, since opening the file with O_CREAT makes none. When that
// fails nothing is written and the result is false.
bool writeFile(const QString& path, const QByteArray& data)
{
    return plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(path)) && testsupport::writeRaw(path, data);
}

// Keeps growing from one test to the next; nothing here sets it back.
quint32 g_tick = 0;
// Each reading lies 20 ms after the one before: 20, 40, 60. Code that waits for time to pass sees
// it pass without a real delay, and the pumps in a run do not depend on the speed of the machine.
quint32 steppingTick() { return g_tick += 20; }

// Calls from inside a run's pump.
std::function<void()> g_inPump;
// The platform hook is given this plain function, which cannot capture anything, so a test puts
// its own lambda in g_inPump. With none set, a pump does nothing.
void testPump()
{
    if (g_inPump)
        g_inPump();
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and does so again for each
// data row. Every row therefore has its own home, settings and hooks, and what one row leaves in
// its folder cannot reach the next.
class tst_classify_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstStartAndLayout();
    void optionRulesAndSettings();
    void templateButtons();
    void refusedStarts_data();
    void refusedStarts();
    void dryRunBatchesListingAndSummary();
    void batchNamesAndLimit();
    void filesShortOfBatchNamesAreListedAndNamed_data();
    void filesShortOfBatchNamesAreListedAndNamed();
    void variables_data();
    void variables();
    void hostileValuesStayInside_data();
    void hostileValuesStayInside();
    void dotsNamedFileStaysInTheTarget();
    void unexaminableTargetFails();
    void modificationDate();
    void keywords();
    void copyNeverOverwrites();
    void fileOntoItselfStaysPut_data();
    void fileOntoItselfStaysPut();
    void moveFailureAndCrossChecks();
    void moveToAnotherFileSystem_data();
    void moveToAnotherFileSystem();
    void folderSwappedForALinkDuringTheRun_data();
    void folderSwappedForALinkDuringTheRun();
    void folderSwappedWhenTheWalkOpensIt_data();
    void folderSwappedWhenTheWalkOpensIt();
    void relativeNewPathFails();
    void parentSubSegment();
    void shuffledResultList();
    void closeAndOtherButtonDuringRun();
    void mainWindowCloseStopsTheRun();
    void dropsSetTheSourceFolder();

private:
    // A window with its platform window, at T.
    std::unique_ptr<rg_WenJianGuiLeiChuangKouLei> makeWindow();
    // Presses the copy or the move button by way of the window's handler. The run is over when
    // this returns, so tests read counters and listing directly afterwards.
    void runCopy(rg_WenJianGuiLeiChuangKouLei& w, bool move = false);
    QString t(const QString& relative) const { return m_home->file(relative); }

    // Built by init() and dropped by cleanup(). A path from t() lies below it and is meaningful
    // only in between.
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_classify_window::init()
{
    // The home comes first because it points PELLIDOR_HOME and HOME at the new folder, and the
    // settings path and the window's defaults are built from those.
    m_home = std::make_unique<testsupport::TempHome>();
    auto& store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;
    // The store is shared by the whole program and outlives a test, so what the last one left is
    // dropped first. The new home has no settings file yet, hence a window made now shows its
    // defaults.
    store.rg_Clear();
    store.rg_LoadFromFile(m_home->programFolder() + QStringLiteral("/软件配置.ini"), 2);
    // Every pump point of a run pumps.
    plat::setTickSourceForTesting(&steppingTick);
}

// Runs after a failed test too, so the hooks are taken back here and not at the end of each test.
void tst_classify_window::cleanup()
{
    plat::setPumpForTesting(nullptr);
    plat::setTickSourceForTesting(nullptr);
    plat::setModalHandler({});
    // The lambda holds references to local variables of the test that has just ended; a later pump
    // must not find it.
    g_inPump = {};
    plat::ui::setScaleFactorForTesting(1.0);
    // Last, because this deletes the folder the test worked in.
    m_home.reset();
}

// Two steps: the constructor makes the object, the create call gives it a platform window. Tests
// that only expand a template leave the second step out.
std::unique_ptr<rg_WenJianGuiLeiChuangKouLei> tst_classify_window::makeWindow()
{
    auto w = std::make_unique<rg_WenJianGuiLeiChuangKouLei>();
    w->rg_CreateClassifyWindow(nullptr);
    return w;
}

void tst_classify_window::runCopy(rg_WenJianGuiLeiChuangKouLei& w, bool move)
{
    w.rg_HandleButtonClick(move ? &w.rg_StartMoveButton : &w.rg_StartCopyButton);
}

// Checks what a user without settings sees: size, title, button places, default texts and which
// parts are off. The counters at the end prove that the buttons that are off really do nothing.
void tst_classify_window::firstStartAndLayout()
{
    // Set before the window is made, because the layout is scaled from the design sizes: the
    // backslash button is expected at 485, 360 with 41 by 35 pixels.
    plat::ui::setScaleFactorForTesting(1.5);
    auto w = makeWindow();
    QVERIFY(w->isWindow());
    QCOMPARE(w->size(), QSize(1424, 548));
    QCOMPARE(w->windowTitle(), QStringLiteral("文件归类 - 使用变量构建动态归类路径（新文件路径） - 可快速拖入文件夹"));
    // Design rectangles times 1.5, rounded; ids as object names.
    QCOMPARE(w->findChild<QWidget*>(QStringLiteral("131"))->geometry(), QRect(584, 156, 407, 80));
    QCOMPARE(w->findChild<QWidget*>(QStringLiteral("129")), &w->rg_BackslashButton);
    QCOMPARE(w->rg_BackslashButton.geometry(), QRect(485, 360, 41, 35));
    // Counts the buttons that carry the insert property with value 1. A new template button
    // changes this number.
    int tagged = 0;
    for (rg_VelmoraAnNiu1* b : w->clickableControls())
        tagged += b->property(rg_WenJianGuiLeiChuangKouLei::InsertTagProperty).toInt() == 1 ? 1 : 0;
    QCOMPARE(tagged, 15);
    QCOMPARE(w->rg_BackslashButton.rg_GetCaption(), QStringLiteral("/"));
    QCOMPARE(w->rg_BackslashButton.rg_TipText, QStringLiteral("点击可以插入斜杠到归类路径"));
    // This is the temporary home, since the fixture has set HOME; the default template below must
    // have it written out.
    const QString home = QDir::homePath();
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("[父路径]/[批次]/[文件名]"));
    QCOMPARE(w->rg_TemplateCombo.rg_GetItemText(5), home + QStringLiteral("/归类文件夹/[批次]/【[父名]】[文件名]"));
    QCOMPARE(w->rg_SourceFilterCombo.rg_GetText(), QStringLiteral("*.*"));

    // No settings: the source part, the keyword and batch-name buttons are off; dry run is on.
    for (auto* combo : {&w->rg_SourceFolderCombo, &w->rg_SourceDepthCombo, &w->rg_SourceFilterCombo})
        QCOMPARE(combo->rg_Disabled, 1);
    QCOMPARE(w->rg_DryRunCheck.rg_Checked, 1);
    QCOMPARE(w->rg_SearchModeCombo.rg_GetText(), QStringLiteral("不"));
    QCOMPARE(w->rg_UseBatchNamesCheck.rg_Checked, 0);
    // A button that worked although it is off would open a chooser or the input box. The first
    // would raise this counter, the second would add to the answers, and both are checked after
    // the clicks.
    int asked = 0;
    plat::setModalHandler([&](const plat::ModalRequest&) { return ++asked, 0; });
    testsupport::ScriptedMessageBoxes boxes;
    InputBoxAnswers answers;
    for (rg_VelmoraAnNiu1* off : {&w->rg_ChooseSourceButton, &w->rg_KeywordsButton, &w->rg_BatchNamesButton}) {
        QCOMPARE(off->rg_VisualState, qint32(rg_VelmoraAnNiu1::Disabled));
        click(*off);
    }
    QCOMPARE(asked, 0);
    QVERIFY(answers.inputs.isEmpty());
    // The picture is there to be looked at; whether it could be saved is not checked.
    w->grab().save(controlprobe::screenshotFolder() + QStringLiteral("/classify_window.png"));
}

// Follows the options through their life: ticking an option turns its controls on, closing the
// window writes the settings, and a new window reads them back. The last part covers a window
// object destroyed while still open.
void tst_classify_window::optionRulesAndSettings()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    {
        auto w = makeWindow();
        click(w->rg_UseSourceFolderCheck);
        QCOMPARE(w->rg_SourceFolderCombo.rg_Disabled, 0);
        QCOMPARE(w->rg_ChooseSourceButton.rg_VisualState, qint32(rg_VelmoraAnNiu1::Normal));
        click(w->rg_UseBatchNamesCheck);
        QCOMPARE(w->rg_BatchNamesButton.rg_VisualState, qint32(rg_VelmoraAnNiu1::Normal));
        // Setting the index is followed by an explicit change notice, which is what turns the
        // keywords button on here.
        w->rg_SearchModeCombo.rg_SetCurrentIndex(1);
        w->rg_SearchModeCombo.rg_FireSelectionChanged();
        QCOMPARE(w->rg_KeywordsButton.rg_VisualState, qint32(rg_VelmoraAnNiu1::Normal));
        {
            // The batch names come from the input box, confirmed.
            InputBoxAnswers answers(QStringLiteral("甲\r\n乙"));
            // The click returns after the timer has typed two names and confirmed, so the new text
            // can be compared at once.
            click(w->rg_BatchNamesButton);
            QCOMPARE(answers.inputs.size(), 1);
        }
        QCOMPARE(lf(w->rg_BatchNamesButton.tagText()), QStringLiteral("甲\n乙"));
        {
            InputBoxAnswers closed;  // closing without confirming keeps the text
            click(w->rg_KeywordsButton);
        }
        // Set directly, without the input box, so that the closing below has a known text to save.
        w->rg_KeywordsButton.setTagText(QStringLiteral("报告\r\n总结"));
        w->rg_TemplateCombo.rg_SetText(QStringLiteral("/x/[文件名]"));
        w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("7"));
        w->rg_ShuffleCheck.rg_SetChecked(1);
        // Closing saves the settings and drops the platform window, while the object itself lives
        // on.
        QVERIFY(w->close());
        QVERIFY(!w->hasWindow());
    }
    QVERIFY(plat::pathExists(ini));
    // Cleared and loaded again, so that the values checked below must come from the file and not
    // from the store's memory.
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_LoadFromFile(ini, 2);
    auto w = makeWindow();
    QCOMPARE(w->rg_UseSourceFolderCheck.rg_Checked, 1);
    QCOMPARE(w->rg_SourceFolderCombo.rg_Disabled, 0);
    QCOMPARE(w->rg_UseBatchNamesCheck.rg_Checked, 1);
    QCOMPARE(w->rg_BatchNamesButton.rg_VisualState, qint32(rg_VelmoraAnNiu1::Normal));
    QCOMPARE(lf(w->rg_BatchNamesButton.tagText()), QStringLiteral("甲\n乙"));
    QCOMPARE(lf(w->rg_KeywordsButton.tagText()), QStringLiteral("报告\n总结"));
    QCOMPARE(w->rg_KeywordsButton.rg_VisualState, qint32(rg_VelmoraAnNiu1::Normal));
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("/x/[文件名]"));
    QCOMPARE(w->rg_BatchSizeCombo.rg_GetText(), QStringLiteral("7"));
    QCOMPARE(w->rg_ShuffleCheck.rg_Checked, 1);
    // Batch names and keywords are large values, each in a file of its own.
    QVERIFY(!testsupport::readRaw(ini).contains(QStringLiteral("甲").toUtf8()));

    // Closed and made again: the same object comes back with its settings.
    QVERIFY(w->close());
    // The window is closed at this point, so this change is not saved. Making the window again
    // brings back the stored 1.
    w->rg_UseSourceFolderCheck.rg_SetChecked(0);
    QVERIFY(w->rg_CreateClassifyWindow(nullptr));
    QCOMPARE(w->rg_UseSourceFolderCheck.rg_Checked, 1);

    // The object goes with its window open (the program ends): the settings are kept too.
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/y/[文件名]"));
    // Destroying the object must save just as closing does. No close() comes before it, and the
    // new template is then expected in the store.
    w.reset();
    auto& store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;
    // The same key may exist for several windows, so the section is chosen before the text is
    // read.
    store.setCurrentSection(QStringLiteral("文件归类"));
    QCOMPARE(store.rg_GetText(QStringLiteral("组合框新文件路径.内容")), QStringLiteral("/y/[文件名]"));
}

// Covers insertion at the cursor, insertion over a selection, the folder chooser for target and
// source, and right clicks. The template text is carried from step to step, so the order of the
// steps matters.
void tst_classify_window::templateButtons()
{
    auto w = makeWindow();
    w->activateWindow();
    auto* edit = qobject_cast<QLineEdit*>(w->rg_TemplateCombo.editWidget());
    QVERIFY(edit);
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/out/"));
    // The buttons insert where the cursor stands; at the end of "/out/" the parent name gives
    // "/out/[父名]".
    edit->setCursorPosition(edit->text().size());
    click(w->rg_ParentNameVarButton);
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("/out/[父名]"));
    click(w->rg_BackslashButton);
    click(w->rg_FileNameVarButton);
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("/out/[父名]/[文件名]"));
    // A click must leave the focus in the edit field, so that the next button or key still acts on
    // the template.
    QCOMPARE(w->focusWidget(), edit);
    // Selects three characters from position 1. The underscore then replaces "out", and
    // "/out/[父名]" becomes "/_/[父名]".
    edit->setSelection(1, 3);  // "out"
    click(w->rg_UnderscoreButton);
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("/_/[父名]/[文件名]"));

    // The folder chooser replaces the whole template; cancelling keeps it.
    const QString out = t(QStringLiteral("out"));
    QVERIFY(plat::makeFolderChain(out));
    // Takes the place of the blocking dialog. The cast picks out the folder chooser, and any other
    // modal window is passed over with 0.
    plat::setModalHandler([&](const plat::ModalRequest& r) {
        auto* browse =
            dynamic_cast<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
        if (browse)
            browse->rg_OnButtonClick(&browse->rg_CancelButton);
        return 0;
    });
    click(w->rg_ChooseTargetButton);
    QCOMPARE(w->rg_TemplateCombo.rg_GetText(), QStringLiteral("/_/[父名]/[文件名]"));
    plat::setModalHandler([&](const plat::ModalRequest& r) {
        auto* browse =
            dynamic_cast<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
        if (browse) {
            // Types the path and presses OK, as a user would, instead of handing the window a
            // result.
            browse->pathEdit()->setText(out);
            browse->rg_OnButtonClick(&browse->rg_OkButton);
        }
        return 0;
    });
    click(w->rg_ChooseTargetButton);
    // Compares the beginning only, which leaves open what the window puts after the chosen folder.
    QVERIFY(w->rg_TemplateCombo.rg_GetText().startsWith(out));
    // The choose button for the source is off until this option is ticked, so the option comes
    // first.
    click(w->rg_UseSourceFolderCheck);
    click(w->rg_ChooseSourceButton);
    QVERIFY(w->rg_SourceFolderCombo.rg_GetText().startsWith(out));

    // A right click on "选择" opens the folder; on the other buttons it does nothing.
    QList<QByteArray> launched;
    // Records the address instead of starting a file manager. The previous launcher is put back
    // before the checks, because a failing check leaves the function.
    const auto previous = plat::setUriLauncherForTesting([&](const QByteArray& uri, QString*) {
        launched.append(uri);
        return true;
    });
    rightClick(w->rg_ChooseSourceButton);
    rightClick(w->rg_FileNameVarButton);
    plat::setUriLauncherForTesting(previous);
    // Two right clicks but one launch: the one on the file name button must neither open nor
    // insert anything. The template was replaced by the chosen folder, so a count of 0 below shows
    // that nothing was inserted.
    QCOMPARE(launched.size(), 1);
    QVERIFY(launched[0].startsWith("file://"));
    QCOMPARE(w->rg_TemplateCombo.rg_GetText().count(QStringLiteral("[文件名]")), 0);
}

// Each row is a start that must end in one message. The rows also fix the order of the checks:
// "batch -3" has a missing folder as well, yet expects the message about the batch size. The last
// column tells whether the box belongs to the window.
void tst_classify_window::refusedStarts_data()
{
    QTest::addColumn<QString>("pathTemplate");
    QTest::addColumn<QString>("batchSize");
    QTest::addColumn<bool>("useFolder");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("owned");
    const QString noTemplate = QStringLiteral("新文件路径还没设置呢，注意这是归类后的新文件路径，不是文件夹路径");
    const QString badBatch = QStringLiteral("每批数量必须是大于0的数字");
    QTest::newRow("empty template, right click") << QString() << "100" << false << true << noTemplate << false;
    QTest::newRow("batch abc") << "/o/[文件名]"
                               << "abc" << false << false << badBatch << false;
    QTest::newRow("batch 0") << "/o/[文件名]"
                             << " 0" << false << false << badBatch << false;
    QTest::newRow("batch -3") << "/o/[文件名]"
                              << "-3个" << true << false << badBatch << false;
    QTest::newRow("no folder") << "/o/[文件名]"
                               << "100" << true << false << QStringLiteral("指定文件夹不存在！") << true;
    // "250x" passes as a batch size, because the number at its beginning counts. The start
    // therefore gets as far as the empty result list.
    QTest::newRow("empty results") << "/o/[文件名]"
                                   << "250x" << false << true
                                   << QStringLiteral(
                                          "筛选结果的文件列表是空的，请先在主界面筛选读入，或者指定归类文件夹读取")
                                   << false;
}

// A refused start must leave no trace: one box, the button's old caption, a count of 0, no
// registered run and no summary.
void tst_classify_window::refusedStarts()
{
    QFETCH(QString, pathTemplate);
    QFETCH(QString, batchSize);
    QFETCH(bool, useFolder);
    QFETCH(bool, right);
    QFETCH(QString, message);
    QFETCH(bool, owned);
    auto w = makeWindow();
    w->rg_TemplateCombo.rg_SetText(pathTemplate);
    w->rg_BatchSizeCombo.rg_SetText(batchSize);
    w->rg_UseSourceFolderCheck.rg_SetChecked(useFolder ? 1 : 0);
    // This folder is not made by the test, so rows with useFolder set meet a missing source.
    w->rg_SourceFolderCombo.rg_SetText(t(QStringLiteral("missing")));
    // Empties the result list whatever the program holds, so rows without a folder have nothing to
    // classify.
    w->setResultPathsSourceForTesting([](rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& p) { p.rg_Clear(); });
    testsupport::ScriptedMessageBoxes boxes;
    InputBoxAnswers answers;
    if (right)
        rightClick(w->rg_StartCopyButton);
    else
        click(w->rg_StartCopyButton);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, message);
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(boxes.asked()[0].owner, owned ? static_cast<QObject*>(w.get()) : nullptr);
    // The information icon goes with the boxes that have no owner; the box owned by the window
    // comes without it.
    QCOMPARE(bool(boxes.asked()[0].flags & plat::MbIconInformation), !owned);
    QCOMPARE(w->rg_StartCopyButton.rg_GetCaption(), QStringLiteral("开始复制归类"));
    QCOMPARE(w->rg_ClassifiedCount, 0);
    QVERIFY(!w->isRunning());
    QVERIFY(!plat::ActiveRuns::anyActive());
    QVERIFY(answers.inputs.isEmpty());
}

// Five files in batches of two give batch 1 for a and b, batch 2 for c and d and batch 3 for e.
// The fresh settings have dry run on, so the whole result is in the listing and the summary, and
// the folder stays as it was.
void tst_classify_window::dryRunBatchesListingAndSummary()
{
    const QString in = t(QStringLiteral("in"));
    for (const char* name : {"a", "b", "c", "d", "e"})
        QVERIFY(writeFile(in + u'/' + QLatin1String(name), name));
    auto w = makeWindow();
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("[父路径]/[批次]/[文件名]"));
    // With two files to a batch each file is the first or the last of its batch, so the listing
    // holds all five.
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("2"));
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    // The slash at the end is deliberate: the paths in the listing must not show a doubled one.
    w->rg_SourceFolderCombo.rg_SetText(in + u'/');
    InputBoxAnswers answers;
    runCopy(*w);
    // The first and the last file of every batch.
    const QString listing = QStringLiteral("【原文件路径】%1/a\r\n【新文件路径】%1/1/a\r\n\r\n"
                                           "【原文件路径】%1/b\r\n【新文件路径】%1/1/b\r\n\r\n"
                                           "【原文件路径】%1/c\r\n【新文件路径】%1/2/c\r\n\r\n"
                                           "【原文件路径】%1/d\r\n【新文件路径】%1/2/d\r\n\r\n"
                                           "【原文件路径】%1/e\r\n【新文件路径】%1/3/e")
                                .arg(in);
    QCOMPARE(w->rg_NewPathListing, listing);
    QCOMPARE(w->rg_BatchNumber, 3);
    QCOMPARE(answers.information.size(), 1);
    QCOMPARE(
        lf(answers.information[0]),
        lf(QStringLiteral("读取 5 个文件，成功演习归类了 5 个文件。\r\n（注意：当前只是演习归类效果，没有实际改动文件路"
                          "径，需要实操时请取消选中【我先演习效果】）\r\n\r\n下面是归类后的新文件路径的部分列表：")));
    QCOMPARE(lf(answers.inputs[0]), lf(listing));
    // A dry run makes no target folder, and the source below still has its content.
    QVERIFY(!plat::pathExists(in + QStringLiteral("/1")));
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/c")), QByteArray("c"));
    QCOMPARE(w->rg_StartCopyButton.rg_GetCaption(), QStringLiteral("开始复制归类"));
    // Progress, caption and title must be back to their idle state after the run.
    QCOMPARE(w->rg_StartCopyButton.rg_ProgressPercent, 0);
    QCOMPARE(w->windowTitle(), QStringLiteral("文件归类 - 使用变量构建动态归类路径（新文件路径） - 可快速拖入文件夹"));
}

// Uses batches of one file, so each file takes the next name from the list. The third file finds
// no name and gets the substitute folder, and the limit of 3 ends the walk there although ten
// files exist.
void tst_classify_window::batchNamesAndLimit()
{
    const QString in = t(QStringLiteral("in"));
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QStringLiteral("f%1").arg(i);
        QVERIFY(writeFile(in + u'/' + names.last(), "x"));
    }
    auto w = makeWindow();
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));  // every file is listed
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_UseBatchNamesCheck.rg_SetChecked(1);
    // The blanks around the first name and the empty line are part of the input; two names must
    // come out of it.
    w->rg_BatchNamesButton.setTagText(QStringLiteral(" 甲 \r\n\r\n乙"));
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[批次]/[序号]"));
    w->rg_CountLimitCombo.rg_SetText(QStringLiteral("3"));
    InputBoxAnswers answers;
    runCopy(*w);
    QCOMPARE(w->rg_BatchNames, QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    QCOMPARE(w->rg_ClassifiedCount, 3);
    // The limit stops the folder walk itself, not just the counting.
    QCOMPARE(w->rg_ClassifyWalk.m_stopFlag, 1);
    QVERIFY(w->rg_NewPathListing.endsWith(QStringLiteral("【新文件路径】/o/批次名不足/3")));
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("/o/甲/1\r\n")));
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("/o/乙/2\r\n")));

    // Without "[批次]" in the template the names are not read; "所有文件" sets no limit.
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[序号]"));
    // The first entry of the box is "所有文件", which reads as a limit of 0. All ten files are then
    // taken.
    w->rg_CountLimitCombo.rg_SetCurrentIndex(0);
    runCopy(*w);
    // The option is still ticked and the text still there, so the empty list comes from the
    // template alone.
    QVERIFY(w->rg_BatchNames.isEmpty());
    QCOMPARE(w->rg_CountLimit, 0);
    QCOMPARE(w->rg_ClassifiedCount, 10);
}

// The same case as a dry run and as a real copy: listing and summary must agree in both, and the
// files may exist only after the copy.
void tst_classify_window::filesShortOfBatchNamesAreListedAndNamed_data()
{
    QTest::addColumn<bool>("dry");
    QTest::newRow("我先演习效果") << true;
    QTest::newRow("copy") << false;
}

// 250 files, 每批数量 100 and two batch names: the last 50 files go to "批次名不足". The listing shows
// where every batch goes, that folder included, and the summary names it.
void tst_classify_window::filesShortOfBatchNamesAreListedAndNamed()
{
    QFETCH(bool, dry);
    const QString in = t(QStringLiteral("in")), out = t(QStringLiteral("out"));
    // Numbers are padded to three digits, f000 to f249, so name order is number order. The first
    // name takes f000 to f099, the second f100 to f199, and f200 to f249 are left without one.
    for (int i = 0; i < 250; ++i)
        QVERIFY(writeFile(in + QStringLiteral("/f%1.txt").arg(i, 3, 10, QChar(u'0')), "x"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(dry ? 1 : 0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("100"));
    w->rg_UseBatchNamesCheck.rg_SetChecked(1);
    w->rg_BatchNamesButton.setTagText(QStringLiteral("甲\r\n乙"));
    w->rg_TemplateCombo.rg_SetText(out + QStringLiteral("/[批次]/[文件名]"));
    InputBoxAnswers answers;
    runCopy(*w);
    QCOMPARE(w->rg_ClassifiedCount, 250);
    QCOMPARE(answers.information.size(), 1);
    QCOMPARE(answers.inputs.size(), 1);
    const QString listing = lf(answers.inputs[0]);
    // One check per batch folder, and the failing name is printed.
    for (const char* batch : {"甲", "乙", "批次名不足"})
        QVERIFY2(listing.contains(QStringLiteral("【新文件路径】") + out + u'/' + QString::fromUtf8(batch) + u'/'),
                 qPrintable(batch));
    // f200 is the first file after the names have run out, so it must be listed together with its
    // target.
    QVERIFY(listing.contains(
        QStringLiteral("【原文件路径】%1/f200.txt\n【新文件路径】%2/批次名不足/f200.txt").arg(in, out)));
    const QString summary = lf(answers.information[0]);
    QVERIFY2(summary.contains(QStringLiteral("批次名只有 2 个，其余 50 个文件的 [批次] 用了“批次名不足”。")),
             qPrintable(summary));
    QVERIFY(summary.endsWith(QStringLiteral("\n下面是归类后的新文件路径的部分列表：")));
    // The last file exists in the substitute folder exactly when the run was not a dry one.
    QCOMPARE(plat::pathExists(out + QStringLiteral("/批次名不足/f249.txt")), !dry);
}

// Each row gives a template, a path and the expected text. The rows show the pattern: one more 父
// goes one level up, 路径 keeps the leading slash, 段 drops it, and 名 is a single folder name.
void tst_classify_window::variables_data()
{
    QTest::addColumn<QString>("pathTemplate");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    const QString f = QStringLiteral("/一级/二级/三级/主名.扩展名");
    QTest::newRow("父路径") << "[父路径]" << f << "/一级/二级/三级";
    QTest::newRow("父父路径") << "[父父路径]" << f << "/一级/二级";
    QTest::newRow("父父父路径") << "[父父父路径]" << f << "/一级";
    QTest::newRow("父段") << "[父段]" << f << "一级/二级/三级";
    QTest::newRow("父父段") << "[父父段]" << f << "一级/二级";
    QTest::newRow("父父父段") << "[父父父段]" << f << "一级";
    QTest::newRow("父名") << "[父名]" << f << "三级";
    QTest::newRow("父父名") << "[父父名]" << f << "二级";
    QTest::newRow("父父父名") << "[父父父名]" << f << "一级";
    QTest::newRow("文件名") << "[文件名]" << f << "主名.扩展名";
    QTest::newRow("主名 扩展名") << "[主名]|[扩展名]" << f << "主名|扩展名";
    QTest::newRow("no extension") << "[主名]|[扩展名]"
                                  << "/a/b"
                                  << "b|";
    // Names are matched exactly. "[abc]", "[文件名 ]" with its blank and "[Abc]" are no variables and
    // vanish, while "[父名]" is replaced at both places.
    QTest::newRow("unknown name, twice, case") << "[abc][父名]-[父名][文件名 ][Abc]" << f << "三级-三级";
    // A file directly below the root has "/" as its parent path, but no parent segment and no
    // parent name.
    QTest::newRow("root file") << "<[父路径]><[父段]><[父名]>"
                               << "/a.txt"
                               << "</><><>";
    // Without a keyword search the variable is empty. Brackets with nothing between them are plain
    // text and stay.
    QTest::newRow("no keyword search") << "[关键字]x[]" << f << "x[]";
    QTest::newRow("sequence, batch") << "[序号]-[批次]" << f << "1-1";
    // A value is not read as a template again.
    QTest::newRow("bracketed folder") << "[父名]/[文件名]"
                                      << "/[文件名]/x"
                                      << "[文件名]/x";
}

// Expands without a run and without a platform window.
void tst_classify_window::variables()
{
    QFETCH(QString, pathTemplate);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    rg_WenJianGuiLeiChuangKouLei w;
    // A run would set this. Here it is given by hand, so that "[批次]" has a number to show.
    w.rg_BatchNumber = 1;
    QCOMPARE(w.expandTemplate(pathTemplate, file, QString()), expected);
}

// Rows whose path, batch name or keyword would change the folder structure if put in as it stands.
// A component "." or ".." becomes "_", while "..." is an ordinary file name and is kept.
void tst_classify_window::hostileValuesStayInside_data()
{
    QTest::addColumn<QString>("pathTemplate");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // Names from the result list are taken as they stand, so a path may hold "." and "..".
    const QString f = QStringLiteral("/a/../b/./c/...");
    QTest::newRow("父路径") << "[父路径]" << f << "/a/_/b/_/c";
    QTest::newRow("父父路径") << "[父父路径]" << f << "/a/_/b/_";
    QTest::newRow("父父父路径") << "[父父父路径]" << f << "/a/_/b";
    QTest::newRow("父段") << "[父段]" << f << "a/_/b/_/c";
    QTest::newRow("父父段") << "[父父段]" << f << "a/_/b/_";
    QTest::newRow("父父父段") << "[父父父段]" << f << "a/_/b";
    QTest::newRow("父段子") << "[父段子]" << f << "_/b/_/c";
    QTest::newRow("父名") << "[父名]"
                          << "/x/../f"
                          << "_";
    QTest::newRow("父父名") << "[父父名]"
                            << "/x/./y/f"
                            << "_";
    QTest::newRow("父父父名") << "[父父父名]"
                              << "/x/../y/z/f"
                              << "_";
    QTest::newRow("文件名 ...") << "[文件名]" << f << "...";
    // The name is split at its last dot: "..." leaves ".." as its main part, which must become
    // "_".
    QTest::newRow("主名 of ...") << "[主名]" << f << "_";
    QTest::newRow("主名 of ..x") << "[主名]|[扩展名]"
                                 << "/a/..x"
                                 << "_|x";
    // Split at the last dot, "x.." gives "x." and an empty extension. "x." is no special component
    // and stays.
    QTest::newRow("扩展名 of x..") << "[主名]|[扩展名]"
                                   << "/a/x.."
                                   << "x.|";
    QTest::newRow("关键字") << "[关键字]" << f << "_";
    QTest::newRow("批次") << "[批次]|[序号]" << f << "_|1";
}

// No value taken from a name or a path makes a path component "." or "..", nor adds a separator.
void tst_classify_window::hostileValuesStayInside()
{
    QFETCH(QString, pathTemplate);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    rg_WenJianGuiLeiChuangKouLei w;
    w.rg_BatchNumber = 1;
    // Set directly, since no run reads them here: one batch name that is "..", one keyword with a
    // slash, and the source folder that "[父段子]" is counted from. For "/a/../b/./c/..." that
    // variable starts after "/a".
    w.rg_BatchNames = {QStringLiteral("..")};
    w.rg_Keywords = {QStringLiteral("a/b")};
    w.rg_SourceFolder = QStringLiteral("/a");
    QCOMPARE(w.expandTemplate(pathTemplate, file, QStringLiteral("a/b")), expected);
    // A value with a slash is replaced as a whole: "a/b" becomes "_" and not "a_b" or "_/b".
    for (const QString& value : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b")}) {
        w.rg_BatchNames = {value};
        QCOMPARE(w.expandTemplate(QStringLiteral("[批次]"), file, QString()), QStringLiteral("_"));
    }
}

// A real file named "..." classified by "<out>/[主名]/[文件名]" lands inside <out>, not beside it.
void tst_classify_window::dotsNamedFileStaysInTheTarget()
{
    const QString in = t(QStringLiteral("in")), out = t(QStringLiteral("out"));
    QVERIFY(writeFile(in + QStringLiteral("/..."), "dots"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    // The main part of "..." is "..", so put in unchanged this template would lead out of the
    // target and end beside it. The checks below look at both places.
    w->rg_TemplateCombo.rg_SetText(out + QStringLiteral("/[主名]/[文件名]"));
    InputBoxAnswers answers;
    // Run as a move, so the source must be gone afterwards as well.
    runCopy(*w, true);
    QCOMPARE(w->rg_ClassifiedCount, 1);
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/_/...")), QByteArray("dots"));
    QVERIFY(!plat::pathExists(t(QStringLiteral("..."))));
    QVERIFY(!plat::pathExists(in + QStringLiteral("/...")));
}

// A target that cannot be examined (not a missing name) fails that file: it is neither renamed
// around nor written over.
void tst_classify_window::unexaminableTargetFails()
{
    // Two files, of which one has a target that cannot be examined. The other must still be
    // copied, which shows that the failure belongs to one file and does not end the run.
    const QString in = t(QStringLiteral("in")), out = t(QStringLiteral("out"));
    QVERIFY(writeFile(in + QStringLiteral("/a"), "a"));
    QVERIFY(writeFile(in + QStringLiteral("/b"), "b"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_TemplateCombo.rg_SetText(out + QStringLiteral("/[文件名]"));
    // Only the examination of the target itself fails: "a (1)" could be examined and was free.
    plat::failForTesting(plat::FsOp::Stat, out + QStringLiteral("/a"), 2);
    InputBoxAnswers answers;
    runCopy(*w);
    // Cleared before the checks, because they examine the very path the fault was set on.
    plat::clearFailuresForTesting();
    // Both files were handled but one succeeded; the difference between the two counters is the
    // number of failures.
    QCOMPARE(w->rg_ProcessedCount, 2);
    QCOMPARE(w->rg_ClassifiedCount, 1);
    QVERIFY(!plat::pathExists(out + QStringLiteral("/a")));
    QVERIFY(!plat::pathExists(out + QStringLiteral("/a (1)")));
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/b")), QByteArray("b"));
}

void tst_classify_window::modificationDate()
{
    const QString file = t(QStringLiteral("in/d.txt"));
    QVERIFY(writeFile(file, "d"));
    // Half past midnight is chosen on purpose: in a time zone an hour or more ahead of UTC, the
    // UTC date would still be the 6th, so a mix-up of the two shows.
    const qint64 ms = QDateTime(QDate(2024, 3, 7), QTime(0, 30)).toMSecsSinceEpoch();  // local time
    // The first entry is the access time, the second the modification time.
    struct timespec times[2] = {{time_t(ms / 1000), 0}, {time_t(ms / 1000), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(file).constData(), times, 0), 0);
    rg_WenJianGuiLeiChuangKouLei w;
    // Month and day come without leading zeros.
    QCOMPARE(w.expandTemplate(QStringLiteral("[年]-[月]-[日]"), file, QString()), QStringLiteral("2024-3-7"));
    // A file that does not exist has no date to read; the variables then give the fixed values
    // 100, 1 and 1.
    QCOMPARE(w.expandTemplate(QStringLiteral("[年]-[月]-[日]"), t(QStringLiteral("in/gone")), QString()),
             QStringLiteral("100-1-1"));
}

// Searches the same four files first by name and then by content. The names and contents are
// chosen so that several keywords fit one file and the order of the keywords decides.
void tst_classify_window::keywords()
{
    const QString in = t(QStringLiteral("in"));
    QVERIFY(writeFile(in + QStringLiteral("/2023年度报告.docx"), "x"));
    QVERIFY(writeFile(in + QStringLiteral("/report.txt"), "Report 总结"));
    QVERIFY(writeFile(in + QStringLiteral("/总结.docx"), "x"));
    // Written by its bytes, because this name is not valid UTF-8.
    QVERIFY(testsupport::writeRaw(plat::pathFromBytes(plat::pathToBytes(in) + "/\xB1\xA8\xB8\xE6\xD2\xBB.txt"), "gbk"));
    auto w = makeWindow();
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    // The text holds an empty line and blanks around a word, one of them a full-width blank. Four
    // keywords must be left.
    w->rg_KeywordsButton.setTagText(QStringLiteral("报告\r\n年度报告\r\n\r\n 总结　\r\nReport"));
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[关键字]/[文件名]"));
    w->rg_SearchModeCombo.rg_SetCurrentIndex(1);
    InputBoxAnswers answers;
    runCopy(*w);
    // Longest first; blank lines dropped, blanks trimmed.
    QCOMPARE(w->rg_Keywords.mid(0, 2), QStringList({QStringLiteral("Report"), QStringLiteral("年度报告")}));
    // The two remaining words are equally long, so their order is left open and they are compared
    // as a set.
    QCOMPARE(QSet<QString>(w->rg_Keywords.begin() + 2, w->rg_Keywords.end()),
             QSet<QString>({QStringLiteral("报告"), QStringLiteral("总结")}));
    const QString& listing = w->rg_NewPathListing;
    QVERIFY(listing.contains(QStringLiteral("/o/年度报告/2023年度报告.docx")));
    // The keyword is "Report" and the name has "report". Nothing matches, so the substitute folder
    // is expected.
    QVERIFY(listing.contains(QStringLiteral("/o/没有关键字匹配/report.txt")));  // case matters
    QVERIFY(listing.contains(QStringLiteral("/o/总结/总结.docx")));
    // A GBK name is searched and listed as its Chinese.
    QVERIFY(listing.contains(QStringLiteral("【原文件路径】") + in +
                             QStringLiteral("/报告一.txt\r\n【新文件路径】/o/报告/报告一.txt")));

    // In the contents; a file that cannot be read finds nothing.
    w->rg_SearchModeCombo.rg_SetCurrentIndex(2);
    // The file's name holds a keyword, but its content cannot be read. With the search set to
    // contents the name must not help.
    plat::failForTesting(plat::FsOp::Read, in + QStringLiteral("/总结.docx"));
    runCopy(*w);
    // The content has both "Report" and "总结"; the longer keyword is tried first and wins.
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("/o/Report/report.txt")));
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("/o/没有关键字匹配/总结.docx")));
    plat::clearFailuresForTesting();

    // Without "[关键字]" in the template the keywords are not read.
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[文件名]"));
    runCopy(*w);
    // The keyword text is still in the window, so the empty list comes from the missing variable.
    QVERIFY(w->rg_Keywords.isEmpty());
}

// Two sources share a name and a third meets a file that is already in the target. Each must get a
// free name, and neither an earlier copy nor the old file may change.
void tst_classify_window::copyNeverOverwrites()
{
    const QString in = t(QStringLiteral("in")), out = t(QStringLiteral("out"));
    QVERIFY(writeFile(in + QStringLiteral("/a/x.txt"), "A"));
    QVERIFY(writeFile(in + QStringLiteral("/b/x.txt"), "B"));
    QVERIFY(writeFile(in + QStringLiteral("/c/y"), "C"));
    QVERIFY(writeFile(out + QStringLiteral("/y"), "old"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    // The files lie one folder down, so the walk has to enter sub-folders; the first entry of this
    // box would not reach them.
    w->rg_SourceDepthCombo.rg_SetCurrentIndex(1);
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));
    // The doubled slash belongs to the test: the listing further down shows the path with one.
    w->rg_TemplateCombo.rg_SetText(out + QStringLiteral("//[文件名]"));
    InputBoxAnswers answers;
    runCopy(*w);
    QCOMPARE(w->rg_ClassifiedCount, 3);
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/x.txt")), QByteArray("A"));
    // The number goes before the extension, "x (1).txt"; for "y", which has none, it goes at the
    // end.
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/x (1).txt")), QByteArray("B"));
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/y")), QByteArray("old"));
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/y (1)")), QByteArray("C"));
    // A copy leaves its source alone. The move below uses the same sources again and relies on
    // that.
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/b/x.txt")), QByteArray("B"));
    // The listing shows where each file went.
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("【新文件路径】") + out + QStringLiteral("/x (1).txt")));
    QCOMPARE(lf(answers.information.value(0)),
             QStringLiteral("读取 3 个文件，成功归类了 3 个文件。下面是归类后的新文件路径的部分列表："));

    // A move does the same, and its sources go.
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("moved/[文件名]")));
    runCopy(*w, true);
    QCOMPARE(w->rg_ClassifiedCount, 3);
    QCOMPARE(testsupport::readRaw(t(QStringLiteral("moved/x (1).txt"))), QByteArray("B"));
    // After the move both sources are gone, including the one that had to take a numbered name.
    QVERIFY(!plat::pathExists(in + QStringLiteral("/a/x.txt")));
    QVERIFY(!plat::pathExists(in + QStringLiteral("/b/x.txt")));
}

// Both modes run on the same files. The move is the sharper case: deleting a source that is also
// its own target would lose the file.
void tst_classify_window::fileOntoItselfStaysPut_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// The template leads each file back to its own path. A run must then change nothing, add no
// numbered copy, and still count the files.
void tst_classify_window::fileOntoItselfStaysPut()
{
    QFETCH(bool, move);
    const QString in = t(QStringLiteral("in"));
    QVERIFY(writeFile(in + QStringLiteral("/a.txt"), "a"));
    QVERIFY(writeFile(in + QStringLiteral("/B.txt"), "b"));
    // A hard link is the same file under another name: it stays too.
    QVERIFY(::link(plat::pathToBytes(in + QStringLiteral("/a.txt")).constData(),
                   plat::pathToBytes(in + QStringLiteral("/link")).constData()) == 0);
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("[父路径]/[文件名]"));
    InputBoxAnswers answers;
    runCopy(*w, move);
    // Two files and the hard link count as classified, although nothing was moved or copied.
    QCOMPARE(w->rg_ClassifiedCount, 3);
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/a.txt")), QByteArray("a"));
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/B.txt")), QByteArray("b"));
    QVERIFY(!plat::pathExists(in + QStringLiteral("/a (1).txt")));
    QVERIFY(!plat::pathExists(in + QStringLiteral("/B (1).txt")));
    // A different name that only differs in case is another file on Linux.
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("[父路径]/[主名]"));
    // Narrows the second run to names with the extension, so "link" takes no part in it.
    w->rg_SourceFilterCombo.rg_SetText(QStringLiteral("*.txt"));
    runCopy(*w, false);
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/B")), QByteArray("b"));
}

// Makes a single file fail in the middle of a run, first while copying and then while moving. The
// files after it must go on with the numbers the failed one did not use.
void tst_classify_window::moveFailureAndCrossChecks()
{
    // A failing transfer is not counted, and the sequence number and batch stay with the count.
    const QString in = t(QStringLiteral("in"));
    for (const char* name : {"a", "b", "c"})
        QVERIFY(writeFile(in + u'/' + QLatin1String(name), name));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    // One file to a batch, so each result shows in the listing and a gap would be visible.
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("out/[序号]-[文件名]")));
    // Two faults are set on the same file, so the copy fails whether it reads the source or asks
    // the system to copy it.
    plat::failForTesting(plat::FsOp::Read, in + QStringLiteral("/b"));
    plat::failForTesting(plat::FsOp::Copy, in + QStringLiteral("/b"));
    InputBoxAnswers answers;
    runCopy(*w);
    plat::clearFailuresForTesting();
    QCOMPARE(w->rg_ProcessedCount, 3);
    QCOMPARE(w->rg_ClassifiedCount, 2);
    // a took number 1 and b failed, so c gets 2 and not 3.
    QCOMPARE(testsupport::readRaw(t(QStringLiteral("out/2-c"))), QByteArray("c"));
    QVERIFY(!plat::pathExists(t(QStringLiteral("out/2-b"))));
    QCOMPARE(lf(answers.information.value(0)),
             QStringLiteral("读取 3 个文件，成功归类了 2 个文件。下面是归类后的新文件路径的部分列表："));

    // A move whose rename fails keeps its source and is not counted.
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("moved/[文件名]")));
    // The fault is on one source. b and c still move, hence the count of 2 below.
    plat::failForTesting(plat::FsOp::Rename, in + QStringLiteral("/a"));
    runCopy(*w, true);
    plat::clearFailuresForTesting();
    QCOMPARE(w->rg_ClassifiedCount, 2);
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/a")), QByteArray("a"));
    QVERIFY(!plat::pathExists(t(QStringLiteral("moved/a"))));
    QVERIFY(!plat::pathExists(in + QStringLiteral("/c")));
}

// A move to another file system copies, makes the copy's name durable by syncing its folder, then
// deletes the source. Where that sync fails the copy goes again: run twice, the run moves nothing
// and leaves neither "a.bin" nor "a (1).bin" beside the kept source. Where the folder cannot be
// opened for the sync (write and enter only, mode 0300), its file system is synced and the move done.
void tst_classify_window::moveToAnotherFileSystem_data()
{
    // A fault on the target folder and the expected end: with the failed sync the file stays where
    // it was, and with the folder that cannot be listed the move still goes through.
    QTest::addColumn<plat::FsOp>("fault");
    QTest::addColumn<bool>("moved");
    QTest::newRow("folder sync fails") << plat::FsOp::FolderSync << false;
    QTest::newRow("folder not readable") << plat::FsOp::List << true;
}

void tst_classify_window::moveToAnotherFileSystem()
{
    QFETCH(plat::FsOp, fault);
    QFETCH(bool, moved);
    testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
    // Without a fence no second file system is given, and an ordinary rename would be tested
    // instead. The row is skipped then.
    if (!other.onOtherFileSystemThan(m_home->path()))
        QSKIP("no second file system to move to (scripts/test gives one)");
    const QString in = t(QStringLiteral("in"));
    const QString source = in + QStringLiteral("/a.bin");
    QVERIFY(writeFile(source, QByteArray(5000, 'a')));
    const QString out = other.file(QStringLiteral("out"));
    // Made beforehand, so that the fault set below applies to an existing folder and not to its
    // creation.
    QVERIFY(plat::makeFolderChain(out));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_TemplateCombo.rg_SetText(out + QStringLiteral("/[文件名]"));
    plat::failForTesting(fault, out);
    // The failing case runs twice: a copy left over from the first run would make the second
    // choose a numbered name, which the listing below would show. The other case has no source
    // left after one run.
    for (int run = 0; run < (moved ? 1 : 2); ++run) {
        InputBoxAnswers answers;
        runCopy(*w, true);
        QCOMPARE(w->rg_ClassifiedCount, moved ? 1 : 0);
    }
    plat::clearFailuresForTesting();
    QCOMPARE(plat::pathExists(source), !moved);
    // Hidden files are listed too, so a leftover with a dot name is noticed.
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, moved ? QStringList{QStringLiteral("a.bin")} : QStringList());
    // The full content must be at the one place where the file is expected, at the target after a
    // move and at the source after a failure.
    QCOMPARE(testsupport::readRaw(moved ? out + QStringLiteral("/a.bin") : source), QByteArray(5000, 'a'));
}

// Four rows: the files come from a walk or from the result list, and are copied or moved. The two
// sources reach the transfer on different ways, so both are tried.
void tst_classify_window::folderSwappedForALinkDuringTheRun_data()
{
    QTest::addColumn<bool>("walked");  // from a source folder's walk, else from the result list
    QTest::addColumn<bool>("move");
    for (const bool walked : {true, false}) {
        for (const bool move : {false, true})
            QTest::addRow("%s, %s", walked ? "walked" : "result list", move ? "move" : "copy") << walked << move;
    }
}

// The folder that holds the files swapped for a link to another folder (the user's keys) after the
// first file was classified: the files the link leads to stay where and as they are, the second
// file is refused, and a box names it with the reason.
void tst_classify_window::folderSwappedForALinkDuringTheRun()
{
    QFETCH(bool, walked);
    QFETCH(bool, move);
    const QString sub = t(QStringLiteral("in/proj/sub"));
    const QString keys = t(QStringLiteral("keys"));
    // Both folders hold the same file names with different contents, so the content tells later
    // which folder a file came from.
    for (const QString& folder : {sub, keys}) {
        for (const char* name : {"f0", "f1"})
            QVERIFY(writeFile(folder + u'/' + QLatin1String(name),
                              (folder == keys ? "key " : "project ") + QByteArray(name)));
    }
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    // With a walk the folder is found from "in" downwards; with the result list the two full paths
    // are given.
    if (walked) {
        w->rg_UseSourceFolderCheck.rg_SetChecked(1);
        w->rg_SourceFolderCombo.rg_SetText(t(QStringLiteral("in")));
        w->rg_SourceDepthCombo.rg_SetCurrentIndex(1);
    } else {
        w->setResultPathsSourceForTesting([&](rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& p) {
            p.rg_Clear();
            p.rg_AddPath(sub + QStringLiteral("/f0"));
            p.rg_AddPath(sub + QStringLiteral("/f1"));
        });
    }
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("out/[文件名]")));
    bool swapped = false;
    // Called at each pump. It waits until the title shows "(2:1)", two files with one done, and
    // swaps once, so f0 is already out and f1 still to come.
    g_inPump = [&] {
        if (swapped || !w->windowTitle().contains(QStringLiteral("(2:1)")))
            return;
        const QString away = t(QStringLiteral("in/proj/away"));
        swapped = ::rename(plat::pathToBytes(sub).constData(), plat::pathToBytes(away).constData()) == 0 &&
                  ::symlink(plat::pathToBytes(keys).constData(), plat::pathToBytes(sub).constData()) == 0;
    };
    plat::setPumpForTesting(&testPump);
    testsupport::ScriptedMessageBoxes boxes;
    InputBoxAnswers answers;
    runCopy(*w, move);
    // Without this the checks below could pass although no swap took place.
    QVERIFY(swapped);
    QCOMPARE(w->rg_ClassifiedCount, 1);
    QCOMPARE(testsupport::readRaw(t(QStringLiteral("out/f0"))), QByteArray("project f0"));
    QVERIFY(!plat::pathExists(t(QStringLiteral("out/f1"))));
    QCOMPARE(testsupport::readRaw(keys + QStringLiteral("/f0")), QByteArray("key f0"));
    QCOMPARE(testsupport::readRaw(keys + QStringLiteral("/f1")), QByteArray("key f1"));
    // In a move as well, the second project file stays in the renamed folder.
    QCOMPARE(testsupport::readRaw(t(QStringLiteral("in/proj/away/f1"))), QByteArray("project f1"));
    // One box for the whole run, naming the refused file by the path it was listed under.
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("归类失败：\r\n") + sub +
                                        QStringLiteral("/f1（所在文件夹已被替换，不是列出时的那个文件夹）"));
}

void tst_classify_window::folderSwappedWhenTheWalkOpensIt_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// The source folder's sub-folder swapped for a link to another folder (the user's keys) at the
// moment the walk opens it: the walk never enters it, so no key is classified anywhere.
void tst_classify_window::folderSwappedWhenTheWalkOpensIt()
{
    // Here the swap happens earlier than in the test above: not between two files but while the
    // folder is being opened, before a name in it was read.
    QFETCH(bool, move);
    const QString sub = t(QStringLiteral("in/proj/sub"));
    const QString keys = t(QStringLiteral("keys"));
    QVERIFY(writeFile(sub + QStringLiteral("/f0"), "project f0"));
    QVERIFY(writeFile(keys + QStringLiteral("/k0"), "key k0"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(t(QStringLiteral("in")));
    w->rg_SourceDepthCombo.rg_SetCurrentIndex(1);
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("out/[文件名]")));
    // The folder to wait for and the folder to swap are the same. The object must live until the
    // run is over, since its end takes the hook away.
    const testsupport::SwapWhenOpened swap(sub, sub, t(QStringLiteral("in/proj/away")), keys);
    testsupport::ScriptedMessageBoxes boxes;
    InputBoxAnswers answers;
    runCopy(*w, move);
    // Shows that the walk did open the folder and that both the rename and the link worked;
    // otherwise a count of 0 would prove nothing.
    QVERIFY(swap.swappedWell());
    QCOMPARE(w->rg_ClassifiedCount, 0);
    QVERIFY(!plat::pathExists(t(QStringLiteral("out/k0"))));
    QCOMPARE(testsupport::readRaw(keys + QStringLiteral("/k0")), QByteArray("key k0"));
    // The real file was not reached either: it is in the renamed folder with its old content.
    QCOMPARE(testsupport::readRaw(t(QStringLiteral("in/proj/away/f0"))), QByteArray("project f0"));
}

// A template without a leading slash must fail each file, in a dry run as in a real one, instead
// of being taken from the current folder.
void tst_classify_window::relativeNewPathFails()
{
    const QString in = t(QStringLiteral("in"));
    QVERIFY(writeFile(in + QStringLiteral("/a"), "a"));
    const QString cwd = QDir::currentPath();
    // Should a relative path be used after all, the folder "rel" would appear in the temporary
    // home, which is where the check at the end looks.
    QDir::setCurrent(m_home->path());
    auto w = makeWindow();
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("rel/[文件名]"));
    InputBoxAnswers answers;
    for (int dry : {1, 0}) {
        w->rg_DryRunCheck.rg_SetChecked(dry);
        runCopy(*w);
        QCOMPARE(w->rg_ProcessedCount, 1);
        QCOMPARE(w->rg_ClassifiedCount, 0);
        // A file that failed is not listed, so a dry run promises nothing that a real run would
        // refuse.
        QVERIFY(w->rg_NewPathListing.isEmpty());
    }
    QDir::setCurrent(cwd);
    QVERIFY(!plat::pathExists(t(QStringLiteral("rel"))));
    QCOMPARE(testsupport::readRaw(in + QStringLiteral("/a")), QByteArray("a"));
}

// This variable gives the folders between the chosen source and the file. For g.txt, directly in
// the source, it is empty, and the two slashes around it must become one.
void tst_classify_window::parentSubSegment()
{
    const QString src = t(QStringLiteral("一级"));
    QVERIFY(writeFile(src + QStringLiteral("/二级/三级/f.txt"), "f"));
    QVERIFY(writeFile(src + QStringLiteral("/g.txt"), "g"));
    auto w = makeWindow();
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(src + u'/');
    w->rg_SourceDepthCombo.rg_SetCurrentIndex(1);
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/out/[父段子]/[文件名]"));
    InputBoxAnswers answers;
    runCopy(*w);
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("【新文件路径】/out/g.txt")));
    QVERIFY(w->rg_NewPathListing.contains(QStringLiteral("【新文件路径】/out/二级/三级/f.txt")));

    // From the result list it is the parent segment.
    w->rg_UseSourceFolderCheck.rg_SetChecked(0);
    // The path need not exist, as dry run is on and nothing is read from it. Without a source
    // folder the whole parent "x/y" is used.
    w->setResultPathsSourceForTesting([](rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& p) {
        p.rg_Clear();
        p.rg_AddPath(u"/x/y/z.txt");
    });
    runCopy(*w);
    QCOMPARE(w->rg_NewPathListing, QStringLiteral("【原文件路径】/x/y/z.txt\r\n【新文件路径】/out/x/y/z.txt"));
}

// Checks two things about the random order: no path is lost or doubled, and the order is not the
// given one. The files do not exist, which a dry run allows.
void tst_classify_window::shuffledResultList()
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << QStringLiteral("/r/%1").arg(i);
    auto w = makeWindow();
    w->setResultPathsSourceForTesting([&](rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& p) {
        p.rg_Clear();
        for (const QString& path : paths)
            p.rg_AddPath(path);
    });
    w->rg_BatchSizeCombo.rg_SetText(QStringLiteral("1"));
    w->rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[文件名]"));
    w->rg_ShuffleCheck.rg_SetChecked(1);
    // Unticking during the run changes nothing: the order is read when the run starts.
    g_inPump = [&] { w->rg_ShuffleCheck.rg_SetChecked(0); };
    plat::setPumpForTesting(&testPump);
    // A fixed seed gives the same order at each run of the test, so the last check cannot fail by
    // chance.
    rg_Velmora_MingLingJi::seedRandom(7);
    InputBoxAnswers answers;
    runCopy(*w);
    QStringList seen;
    // Entries are separated by an empty line; the part after the second label is the new path.
    for (const QString& entry : w->rg_NewPathListing.split(QStringLiteral("\r\n\r\n")))
        seen << entry.section(QStringLiteral("【新文件路径】"), 1);
    QCOMPARE(seen.size(), 30);
    QStringList sorted = seen;
    // Sorted by the number at the end. As text, "10" would come before "2" and the comparison
    // would fail.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.section(u'/', -1).toInt() < b.section(u'/', -1).toInt();
    });
    QStringList expected;
    for (int i = 0; i < 30; ++i)
        expected << QStringLiteral("/o/%1").arg(i);
    QCOMPARE(sorted, expected);
    // The same paths in another order: together with the check above this is what shuffling means.
    QVERIFY(seen != expected);
}

// Two runs on one window object. In the first the other start button and then the window's close
// arrive in the middle; in the second the running button is pressed again. The results differ in
// whether a summary is shown.
void tst_classify_window::closeAndOtherButtonDuringRun()
{
    const QString in = t(QStringLiteral("in"));
    for (int i = 0; i < 6; ++i)
        QVERIFY(writeFile(in + QStringLiteral("/f%1").arg(i), "x"));
    auto w = makeWindow();
    w->rg_DryRunCheck.rg_SetChecked(0);
    w->rg_UseSourceFolderCheck.rg_SetChecked(1);
    w->rg_SourceFolderCombo.rg_SetText(in);
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("out/[文件名]")));
    bool registered = false;
    QString caption;
    // Lets each action happen once, although the pump may be called several times with the same
    // count.
    int step = 0;
    // Pumps run at every file before its stop check: act at the second and third file.
    g_inPump = [&] {
        if (w->rg_ProcessedCount == 1 && step == 0) {
            ++step;
            // Noted here and compared after the run, when the registration has to be gone again.
            registered = plat::ActiveRuns::anyActive();
            caption = w->rg_StartCopyButton.rg_GetCaption();
            // The other start button is ignored; the running one's own press only asks to stop.
            click(w->rg_StartMoveButton);
            rightClick(w->rg_StartMoveButton);
            // The running copy must not turn into a move because of the two clicks above.
            QCOMPARE(w->rg_MoveMode, 0);
        } else if (w->rg_ProcessedCount == 2 && step == 1) {
            ++step;
            // The close is refused now but remembered: the run ends, and the window closes after
            // that.
            QVERIFY(!w->close());  // refused while the loop is on the stack
            QVERIFY(w->hasWindow());
        }
    };
    plat::setPumpForTesting(&testPump);
    InputBoxAnswers answers;
    click(w->rg_StartCopyButton);
    QVERIFY(registered);
    // Six files with one done: during a run the caption shows total and progress.
    QCOMPARE(caption, QStringLiteral("(6:1)"));
    // The close came when two files were done, and no third was begun.
    QCOMPARE(w->rg_ProcessedCount, 2);
    QCOMPARE(w->rg_ClassifiedCount, 2);
    QVERIFY(plat::pathExists(in + QStringLiteral("/f0")));  // copied, not moved
    // Closed once the loop had returned: settings saved, no summary.
    QVERIFY(!w->hasWindow());
    // A run that ends because the window closes shows no summary, as there is no window left to
    // show it for.
    QVERIFY(answers.inputs.isEmpty());
    QVERIFY(!plat::ActiveRuns::anyActive());
    QVERIFY(plat::pathExists(m_home->programFolder() + QStringLiteral("/软件配置.ini")));

    // The running button's own press stops the run after the current file.
    QVERIFY(w->rg_CreateClassifyWindow(nullptr));
    step = 0;
    g_inPump = [&] {
        if (w->rg_ProcessedCount == 2 && step == 0) {
            ++step;
            click(w->rg_StartCopyButton);
            // Read inside the pump, because the caption changes back when the run has ended.
            caption = w->rg_StartCopyButton.rg_GetCaption();
        }
    };
    w->rg_TemplateCombo.rg_SetText(t(QStringLiteral("out2/[文件名]")));
    click(w->rg_StartCopyButton);
    QCOMPARE(caption, QStringLiteral("停止中"));
    QCOMPARE(w->rg_ClassifiedCount, 2);
    // This time the window stayed open, so the one entry is the summary of the second run.
    QCOMPARE(answers.inputs.size(), 1);
    QCOMPARE(w->rg_StartCopyButton.rg_GetCaption(), QStringLiteral("开始复制归类"));
}

// Uses the real program object, so that the classify window belongs to the main window and takes
// its files from the result list there. Closing the main window during a run has to stop the run
// first.
void tst_classify_window::mainWindowCloseStopsTheRun()
{
    const QString in = t(QStringLiteral("in"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeFile(in + QStringLiteral("/f%1").arg(i), "x"));
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& main = program.rg_MainWindow;
    rg_WenJianGuiLeiChuangKouLei& w = main.rg_ClassifyWindow;
    QVERIFY(w.rg_CreateClassifyWindow(&main));
    QVERIFY(w.isWindow());
    QCOMPARE(w.parentWidget(), &main);
    // While the window exists another call makes none and returns false.
    QVERIFY(!w.rg_CreateClassifyWindow(&main));  // a second call brings it to the front
    // The files come from the main window's result list.
    for (int i = 0; i < 4; ++i)
        main.rg_ResultList.rg_InsertRow(
            -1, QStringLiteral("f%1").arg(i), 0, 1,
            {QStringLiteral("1"), QStringLiteral("2025-01-13 09:30:05"), QStringLiteral("0"), in}, 1);
    w.rg_TemplateCombo.rg_SetText(QStringLiteral("/o/[文件名]"));
    bool refused = false;
    // At the first finished file the main window is asked to close, and the refusal is kept. After
    // that the lambda does nothing more.
    g_inPump = [&] {
        if (w.rg_ProcessedCount == 1 && !refused)
            refused = !main.close();
    };
    plat::setPumpForTesting(&testPump);
    InputBoxAnswers answers;
    click(w.rg_StartCopyButton);
    // Taken away at once, because the waiting further down processes events again.
    g_inPump = {};
    QVERIFY(refused);
    QCOMPARE(w.rg_ProcessedCount, 1);
    QVERIFY(w.rg_NewPathListing.startsWith(QStringLiteral("【原文件路径】") + in + QStringLiteral("/f0\r\n")));
    // The classify window has closed as well, and without a summary.
    QVERIFY(!w.hasWindow());
    QVERIFY(answers.inputs.isEmpty());
    // The main window's close comes back once the run has ended.
    QTRY_VERIFY(!main.isVisible());
    QVERIFY(!plat::ActiveRuns::anyActive());
}

void tst_classify_window::dropsSetTheSourceFolder()
{
    const QString folder = t(QStringLiteral("a/b"));
    QVERIFY(writeFile(folder + QStringLiteral("/c.txt"), "c"));
    auto w = makeWindow();
    // Sends an enter event and then the drop, the order in which a real drag delivers them. The
    // data lives on the stack, which is enough because both events are handled before sendEvent
    // returns.
    auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &event);
    };
    // A dropped file stands for the folder it lies in.
    drop({folder + QStringLiteral("/c.txt")});
    QCOMPARE(w->rg_SourceFolderCombo.rg_GetText(), folder);
    // Of several dropped paths the first one counts.
    drop({t(QStringLiteral("a")), folder});
    QCOMPARE(w->rg_SourceFolderCombo.rg_GetText(), t(QStringLiteral("a")));
    // A drop fills in the folder but does not tick the option; a run would still use the result
    // list.
    QCOMPARE(w->rg_UseSourceFolderCheck.rg_Checked, 0);
}

// Makes the QApplication the widgets need and runs the slots. The class is declared in a source
// file, so the moc output is included below.
QTEST_MAIN(tst_classify_window)
#include "tst_classify_window.moc"
