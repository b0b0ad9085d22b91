// The main window: its start, its face at creation and the start guard.
#include "app/startup.h"
#include "config/control_state_store.h"
#include "platform/message_box.h"
#include "platform/runtime_exception.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/title_hint.h"

#include <QtTest>

using namespace rg_Quorin_app;

class tst_main_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void defaultsWithoutSettings();
    void rectanglesAtScale_data();
    void rectanglesAtScale();
    void startGuard_data();
    void startGuard();

private:
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_main_window::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
}

void tst_main_window::cleanup()
{
    plat::ui::setScaleFactorForTesting(1.0);
    rg_startup_class::setStartForTesting({});
    rg_startup_class::setProcessExitForTesting({});
    plat::setMessageBoxHandler({});
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

void tst_main_window::defaultsWithoutSettings()
{
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    QVERIFY(w.hasWindow());
    QCOMPARE(w.size(), QSize(1280, 720));
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmora·Pellidor v2.6.0.0"));
    for (auto* off : {&w.rg_TextOffOption, &w.rg_LengthOffOption, &w.rg_TimeOffOption, &w.rg_DupOffOption})
        QCOMPARE(off->rg_Checked, 1);
    for (auto* on : {&w.rg_TextNameOption, &w.rg_LengthSizeOption, &w.rg_TimeCreatedOption, &w.rg_DupNameOption})
        QCOMPARE(on->rg_Checked, 0);
    QCOMPARE(w.rg_LengthCombo.rg_GetText(), QStringLiteral("3-10"));
    QCOMPARE(w.rg_UnitCombo.rg_GetText(), QStringLiteral("KB"));
    QCOMPARE(w.rg_SimilarityCombo.rg_GetText(), QStringLiteral("90%"));
    QCOMPARE(w.rg_ListDuplicatesCombo.rg_GetText(), QStringLiteral("保留一个不列出"));
    QCOMPARE(w.rg_CacheModeCombo.rg_GetText(), QStringLiteral("内存"));
    QCOMPARE(w.rg_DepthCombo.rg_GetText(), QStringLiteral("所有子文件夹"));
    QCOMPARE(w.rg_FilterCombo.rg_GetText(), QStringLiteral("*.*"));
    QCOMPARE(w.rg_MatchModeCombo.rg_GetText(), QStringLiteral("一行一个关键字，有一个匹配就行"));
    const QString keywords = w.rg_KeywordCombo.rg_GetText();
    QCOMPARE(keywords.split(QRegularExpression(QStringLiteral("\r?\n"))),
             QStringList({QStringLiteral("人工智能"), QStringLiteral("外星人"), QStringLiteral("新世纪")}));
    QCOMPARE(w.rg_IgnoreCaseCheck.rg_Checked, 1);
    QCOMPARE(w.rg_SampleDedupCheck.rg_Checked, 1);
    QVERIFY(w.rg_NameClashPanel.isHidden());
    QCOMPARE(w.rg_Banner.width(), 1280);
    QVERIFY(w.rg_StartButton.isVisible());
    QCOMPARE(w.rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
    QCOMPARE(w.rg_StartButton.objectName(), QStringLiteral("160"));
    QVERIFY(!w.windowIcon().isNull());
    // The operation buttons stay above the title label and the case check above the text panel.
    QCOMPARE(w.childAt(w.rg_DeleteButton.geometry().center()), &w.rg_DeleteButton);
    QCOMPARE(w.childAt(w.rg_IgnoreCaseCheck.geometry().center()), &w.rg_IgnoreCaseCheck);
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    w.grab().save(QStringLiteral("tests/screenshots/main_window.png"));
}

void tst_main_window::rectanglesAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("start 1.5") << 1.5 << QStringLiteral("160") << QRect(14, 899, 848, 96);
    QTest::newRow("name clash 1.5") << 1.5 << QStringLiteral("101") << QRect(981, 483, 807, 263);
    // The list follows the client size from the start.
    QTest::newRow("list 1") << 1.0 << QStringLiteral("162") << QRect(585, 141, 684, 567);
    QTest::newRow("case check 1.25") << 1.25 << QStringLiteral("165") << QRect(91, 263, 140, 38);
}

void tst_main_window::rectanglesAtScale()
{
    QFETCH(double, scale);
    QFETCH(QString, child);
    QFETCH(QRect, rect);
    plat::ui::setScaleFactorForTesting(scale);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    auto* widget = program.rg_MainWindow.findChild<QWidget*>(child);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
    QCOMPARE(program.rg_MainWindow.size(), QSize(int(1280 * scale + 0.5), int(720 * scale + 0.5)));
}

void tst_main_window::startGuard_data()
{
    QTest::addColumn<bool>("runtime");
    QTest::addColumn<QString>("text");
    QTest::newRow("runtime exception") << true << QStringLiteral("俘获到异常,代码值为: -1, 描述为: x");
    QTest::newRow("other exception") << false << QStringLiteral("程序在运行时抛出了未被管理的异常");
}

void tst_main_window::startGuard()
{
    QFETCH(bool, runtime);
    QFETCH(QString, text);
    QList<plat::MessageBoxRequest> boxes;
    plat::setMessageBoxHandler([&](const plat::MessageBoxRequest& r) {
        boxes.append(r);
        return plat::IdOk;
    });
    int exitCode = 0;
    rg_startup_class::setProcessExitForTesting([&](int code) { exitCode = code; });
    rg_startup_class::setStartForTesting([runtime](rg_startup_class&) -> qint32 {
        if (runtime)
            throw plat::RuntimeException(-1, QStringLiteral("x"));
        throw std::runtime_error("boom");
    });
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), -1);
    QCOMPARE(exitCode, -1);
    QCOMPARE(quint8(exitCode), quint8(255));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, QStringLiteral("运行时异常"));
    QCOMPARE(boxes[0].text, text);
    QVERIFY(boxes[0].flags & plat::MbIconError);
    QVERIFY(!boxes[0].owner);
    QVERIFY(!program.rg_MainWindow.hasWindow());
}

QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
