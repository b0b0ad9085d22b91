// The control-state store over real controls and windows: keys by name, caption, tag and cache;
// window positions with their states and the values that must not place a window out of reach;
// combo boxes, check boxes, radio groups, edit boxes, button tag texts as large values, menu
// check marks, and listing and deleting entries of the program's one store.
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/control_state_store.h"
#include "controls/radio_group.h"
#include "pickers/combo_box.h"
#include "platform/files.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "platform/ui/text_menu.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <clocale>
#include <memory>

using namespace rg_Velmora_MingLingJi;
using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

namespace {

// Checks how control states travel between widgets and a configuration store. A test picks a
// section and a direction with saving() or restoring(), calls one of the rg_Sync functions, and
// then looks at the stored text or at the control; the same function serves both directions.
// init() gives each run its own home folder, scale and store, and cleanup() takes them away. The
// shared store is a separate global object that the listing and deleting functions work on, so
// cleanup() has to empty it as well. Most values stay in memory, and only the tests that call
// rg_SaveToFile() go through the disk.
const QString kIni = QStringLiteral("软件配置.ini");

// Feeds a fixed definition text to the menu through the virtual function. The override can be
// reached only once the base constructor has finished, so the definition is read after
// construction.
class DefinedMenu : public plat::ui::TextMenu {
public:
    explicit DefinedMenu(QString text) : m_text(std::move(text)) {}
    QString menuDefinition() const override { return m_text; }

private:
    QString m_text;
};

// One top-level menu with the check items "自动换行" (20028, checked) and "只读" (20030).
QString editorOptionsMenu()
{
    QStringList lines{QStringLiteral("1")};
    // Writes one item as eleven lines: level, caption twice, id, two empty lines, three zeros, the
    // check mark, and a last zero. The fields carry no names, so a line added or dropped here
    // would shift everything after it.
    const auto item = [&](int level, const QString& caption, int id, bool checked) {
        lines << QString::number(level) << caption << caption << QString::number(id) << QString() << QString()
              << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0") << QString::number(checked ? 1 : 0)
              << QStringLiteral("0");
    };
    // Level 0 is the menu itself; the two items with level 1 after it belong to it.
    item(0, QStringLiteral("选项"), 20027, false);
    item(1, QStringLiteral("自动换行"), 20028, true);
    item(1, QStringLiteral("只读"), 20030, false);
    return lines.join(QLatin1Char('\n'));
}

// A shown host with controls placed in pixels.
struct Host {
    // Parent of the placed controls. A test declares its Host before its controls, so that they
    // are destroyed first and the window never deletes an object living on the stack.
    QWidget window;
    Host() { window.resize(400, 300); }
    // A failed QVERIFY returns from place() only; the test records the failure and carries on.
    template <typename C> void place(C& control, int y)
    {
        QVERIFY(control.createWindow(&window, 10, y, 150, 24, 0, plat::ui::Control::Units::Pixels));
    }
    // Waits until the window is really exposed, so that draw counts read afterwards don't include
    // the first painting.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A function and not a constant, because the screen can be asked only once the application object
// exists.
QRect primaryArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

}  // namespace

// Qt Test runs init() and cleanup() around every test function, and around every row of a function
// that has a _data companion.
class TestControlStateStore : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // Comes after m_home so that it is destroyed before the folder its file belongs to, the same
    // order as in cleanup().
    std::unique_ptr<rg_VelmoraMFCZuJianPeiZhiLei> m_store;

    // Valid only between init() and cleanup(), as the pointer is empty outside them.
    rg_VelmoraMFCZuJianPeiZhiLei& store() { return *m_store; }
    QString stored(const QString& section, const QString& key)
    {
        return store().rg_GetRawText(section, key, QStringLiteral("<none>"));
    }
    // Flag 1 makes the rg_Sync functions write the control into the store. Section and flag stay
    // in force until the next saving() or restoring().
    void saving(const QString& section)
    {
        store().setCurrentSection(section);
        store().rg_ModeFlag = 1;
    }
    // Flag 0 makes the rg_Sync functions apply the stored value to the control. The plain setters
    // such as rg_SetText() still write into the section in this mode, and tests use that to plant
    // values.
    void restoring(const QString& section)
    {
        store().setCurrentSection(section);
        store().rg_ModeFlag = 0;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        // Scale 1 is why most window keys below contain <DPI1>.
        plat::ui::setScaleFactorForTesting(1.0);
        m_store = std::make_unique<rg_VelmoraMFCZuJianPeiZhiLei>();
        // Also tells the store its path: rg_SaveToFile() is later called without one.
        store().rg_LoadFromFile(plat::joinPath(m_home->programFolder(), kIni), 2);
    }
    // Runs after a failed test too, so a Ctrl key still marked as held or a changed scale can't
    // reach the next test.
    void cleanup()
    {
        plat::ui::clearHeldKeysForTesting();
        plat::ui::setScaleFactorForTesting(0);
        plat::clearFailuresForTesting();
        rg_SharedControlStateStore.rg_Clear();
        // The store goes before the home folder that contains its file.
        m_store.reset();
        m_home.reset();
    }

    void sharedStoreIsTheOneConfigurationStore()
    {
        rg_SharedControlStateStore.rg_Clear();
        rg_SharedControlStateStore.rg_SetValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
        QStringList keys;
        QCOMPARE(rg_FindConfigEntries(keys, {}, {}, QStringLiteral("s"), {}, {}), 1);
        QCOMPARE(rg_DeleteConfigEntry(QStringLiteral("s"), QStringLiteral("k")), 0);
        // Deleting the last key leaves the section in place but empty; at() would throw if the
        // section were gone.
        QVERIFY(rg_SharedControlStateStore.sections().at(QStringLiteral("s")).empty());
        // Restoring is the mode of a store whose flag nobody has set.
        QCOMPARE(rg_SharedControlStateStore.rg_ModeFlag, 0);
    }

    // The scale appears in its shortest form, 1 and not 1.0, and with a point whatever the locale
    // says. A comma would give another key, and the saved position would not be found again.
    void windowKeyCarriesTheScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<QString>("key");
        QTest::newRow("1.5") << 1.5 << false << QStringLiteral("窗口位置<DPI1.5>主窗口");
        QTest::newRow("1") << 1.0 << false << QStringLiteral("窗口位置<DPI1>主窗口");
        QTest::newRow("1.25 with a decimal comma") << 1.25 << true << QStringLiteral("窗口位置<DPI1.25>主窗口");
        QTest::newRow("1.5 with a decimal comma") << 1.5 << true << QStringLiteral("窗口位置<DPI1.5>主窗口");
    }
    void windowKeyCarriesTheScale()
    {
        QFETCH(double, scale);
        QFETCH(bool, decimalComma);
        QFETCH(QString, key);
        // A default-constructed QLocale copies the current default, so it must be taken before the
        // default changes.
        const QLocale before;
        if (decimalComma) {
            // Qt and the C library keep separate number formats, so both are switched. If the
            // system lacks the German locale, setlocale() changes nothing and only Qt's side is
            // tried.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
        }
        plat::ui::setScaleFactorForTesting(scale);
        QWidget window;
        // The title differs from the name passed below, so the expected key shows that the name is
        // used.
        window.setWindowTitle(QStringLiteral("编辑器"));
        saving(QStringLiteral("主界面_多标签记事本"));
        store().rg_SyncWindowPosition(window, QStringLiteral("主窗口"));
        // Put back before the checks, because a failing check leaves the function at once and
        // cleanup() doesn't touch the locale.
        QLocale::setDefault(before);
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(stored(QStringLiteral("主界面_多标签记事本"), key) != QStringLiteral("<none>"));
        // One entry in all, so the position was not also written under a second spelling of the
        // scale.
        QCOMPARE(store().sections().at(QStringLiteral("主界面_多标签记事本")).size(), size_t(1));
    }

    void windowPositionRoundTrip()
    {
        QWidget first;
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // resize() sets the inner size, while the stored rectangle is the outer one. With a frame
        // adding 16 by 39, for example, the inner size becomes 1084 by 611 and the outer one 1100
        // by 650.
        const QSize frame = first.frameGeometry().size() - first.size();
        first.resize(1100 - frame.width(), 650 - frame.height());
        first.move(120, 80);
        // The window system may apply size and position later, so the comparison is repeated until
        // it fits or times out.
        QTRY_COMPARE(first.frameGeometry(), QRect(120, 80, 1100, 650));
        saving(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(first, QStringLiteral("主窗口"));
        // The value is left, top, width, height and state, where 0 stands for a normal window.
        QCOMPARE(stored(QStringLiteral("窗口"), QStringLiteral("窗口位置<DPI1>主窗口")),
                 QStringLiteral("120,80,1100,650,0"));

        QWidget second;
        // Begins with another size, so the match below can only come from restoring.
        second.resize(300, 200);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        restoring(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(second, QStringLiteral("主窗口"));
        QTRY_COMPARE(second.frameGeometry(), QRect(120, 80, 1100, 650));
        QCOMPARE(second.windowState(), Qt::WindowNoState);

        // A window restored before it first shows ends with the same outer rectangle.
        QWidget unshown;
        store().rg_SyncWindowPosition(unshown, QStringLiteral("主窗口"));
        // The size of the frame is unknown until the window has been shown, so the outer rectangle
        // is compared only afterwards.
        unshown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&unshown));
        QTRY_COMPARE(unshown.frameGeometry(), QRect(120, 80, 1100, 650));
    }

    void childWindowIsPlacedInItsParentsClientArea()
    {
        QWidget parent;
        parent.resize(500, 400);
        QWidget child(&parent);
        child.setGeometry(30, 40, 200, 100);
        // Moves the parent away from the screen's origin. Screen coordinates would be at least
        // 330,240, so the expected 30,40 proves that the child is measured inside its parent.
        parent.move(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        saving(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(child, QStringLiteral("面板"));
        QCOMPARE(stored(QStringLiteral("窗口"), QStringLiteral("窗口位置<DPI1>面板")),
                 QStringLiteral("30,40,200,100,0"));
        // Spoils the geometry first, so that restoring has something to do.
        child.setGeometry(0, 0, 10, 10);
        restoring(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(child, QStringLiteral("面板"));
        QCOMPARE(child.geometry(), QRect(30, 40, 200, 100));
    }

    void windowStatesAndCtrl()
    {
        // Maximised: saved with state 3; restoring maximises and ignores the rectangle.
        QWidget window;
        window.setGeometry(50, 60, 400, 300);
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        saving(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(window, QStringLiteral("w"));
        // Only the state is compared, since the rectangle of a maximised window depends on the
        // screen.
        QVERIFY(stored(QStringLiteral("窗口"), QStringLiteral("窗口位置<DPI1>w")).endsWith(QStringLiteral(",3")));

        QWidget fresh;
        fresh.setGeometry(50, 60, 400, 300);
        restoring(QStringLiteral("窗口"));
        store().rg_SyncWindowPosition(fresh, QStringLiteral("w"));
        QVERIFY(fresh.windowState() & Qt::WindowMaximized);
        // This window is never shown, so maximising is only noted as its state; a changed geometry
        // would mean that the stored rectangle had been applied.
        QCOMPARE(fresh.geometry(), QRect(50, 60, 400, 300));

        // Minimised (2) and a held Ctrl restore nothing.
        store().rg_SetText(QStringLiteral("窗口位置<DPI1>m"), QStringLiteral("10,10,500,400,2"));
        QWidget other;
        other.setGeometry(50, 60, 400, 300);
        store().rg_SyncWindowPosition(other, QStringLiteral("m"));
        QCOMPARE(other.geometry(), QRect(50, 60, 400, 300));
        QCOMPARE(other.windowState(), Qt::WindowNoState);

        // The same rectangle with the normal state, which would be restored if Ctrl were not held.
        // The call after the key is released proves that.
        store().rg_SetText(QStringLiteral("窗口位置<DPI1>m"), QStringLiteral("10,10,500,400,0"));
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        store().rg_SyncWindowPosition(other, QStringLiteral("m"));
        QCOMPARE(other.geometry(), QRect(50, 60, 400, 300));
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, false);
        store().rg_SyncWindowPosition(other, QStringLiteral("m"));
        QCOMPARE(other.geometry(), QRect(10, 10, 500, 400));
    }

    // A value is taken as a whole or not at all. 100x is refused instead of being read as 100, and
    // a size must be above zero. Blanks around numbers are allowed and a missing state counts as
    // normal, so " 70 , 90 ,300,200" moves the window to 70,90 with 300 by 200.
    void windowValuesThatWouldLoseTheWindow_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("moves");
        QTest::newRow("two words") << QStringLiteral("a,b") << false;
        QTest::newRow("empty size") << QStringLiteral("100,100,0,0,0") << false;
        QTest::newRow("negative width") << QStringLiteral("100,100,-20,300,0") << false;
        QTest::newRow("number with letters") << QStringLiteral("100x,100,300,300,0") << false;
        QTest::newRow("only separators") << QStringLiteral(" , ,") << false;
        QTest::newRow("no state, blanks") << QStringLiteral(" 70 , 90 ,300,200") << true;
    }
    void windowValuesThatWouldLoseTheWindow()
    {
        QFETCH(QString, value);
        QFETCH(bool, moves);
        QWidget window;
        window.setGeometry(50, 60, 400, 300);
        restoring(QStringLiteral("窗口"));
        // Must follow restoring(), which selects the section this value is written to.
        store().rg_SetText(QStringLiteral("窗口位置<DPI1>w"), value);
        store().rg_SyncWindowPosition(window, QStringLiteral("w"));
        // The window is never shown and has no frame yet, so the inner geometry can be compared
        // directly with the stored numbers.
        QCOMPARE(window.geometry(), moves ? QRect(70, 90, 300, 200) : QRect(50, 60, 400, 300));
    }

    void windowOffEveryScreenComesBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QSize>("size");
        // Expected sizes come from the real screen. A window that fits keeps its size and is only
        // moved, which needs a primary screen of at least 800 by 600 free pixels. A wider one is
        // cut: with 1920 free pixels the second row stores 2420 and expects 1920, while its height
        // of 300 stays.
        const QRect area = primaryArea();
        QTest::newRow("monitor gone") << QStringLiteral("-5000,-5000,800,600,0") << QSize(800, 600);
        QTest::newRow("far right, too large")
            << QStringLiteral("90000,10,%1,%2,0").arg(area.width() + 500).arg(300) << QSize(area.width(), 300);
    }
    void windowOffEveryScreenComesBack()
    {
        QFETCH(QString, value);
        QFETCH(QSize, size);
        QWidget window;
        window.setGeometry(50, 60, 400, 300);
        restoring(QStringLiteral("窗口"));
        store().rg_SetText(QStringLiteral("窗口位置<DPI1>w"), value);
        store().rg_SyncWindowPosition(window, QStringLiteral("w"));
        QCOMPARE(window.frameGeometry().size(), size);
        // The whole outer rectangle has to lie on the primary screen, not just a corner of it.
        QVERIFY2(primaryArea().contains(window.frameGeometry()), qPrintable(value));
    }

    void comboBoxChoiceColourAndText()
    {
        Host host;
        rg_VelmoraZuGeKuang1 list, colours, bare;
        // This box has no caption, so its keys consist of the type prefix alone; it is here for
        // its free text.
        bare.rg_Style = 1;
        host.place(list, 10);
        host.place(colours, 40);
        host.place(bare, 70);
        host.show();
        list.rg_SetCaption(QStringLiteral("比较"));
        list.rg_SetItemsText(QStringLiteral("甲\r\n乙\r\n丙"));
        // Written straight to the field, so the store itself meets an index outside the list. It
        // saves -1 for it.
        list.rg_CurrentIndex = 5;  // beyond the three items
        colours.rg_SetCaption(QStringLiteral("颜色"));
        colours.rg_ColorMode = 1;
        // Each line is a name and its colour number, divided by a bar.
        colours.rg_SetItemsText(QStringLiteral("自定义|0\r\n红|255\r\n蓝|16711680"));
        colours.rg_SetColor(255);
        bare.rg_SetText(QStringLiteral("自由文字"));

        saving(QStringLiteral("主界面"));
        // The last argument picks what is synchronised: 0 the chosen index, or the colour when
        // rg_ColorMode is 1, and 1 the text. Colour and text get a suffix on the key, so index and
        // text of one box can be kept side by side.
        store().rg_SyncComboBox(list, QString(), 0);
        store().rg_SyncComboBox(colours, QString(), 0);
        store().rg_SyncComboBox(bare, QString(), 0);
        store().rg_SyncComboBox(bare, QString(), 1);
        store().rg_SyncComboBox(bare, QString(), 7);  // builds the key only
        const auto& keys = store().sections().at(QStringLiteral("主界面"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("组合框比较")), QStringLiteral("-1"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("组合框颜色.颜色")), QStringLiteral("255"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("组合框.内容")), QStringLiteral("自由文字"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("组合框")), QStringLiteral("-1"));
        // Four entries from five calls: one for list, one for colours, two for bare. The call with
        // 7 stored nothing.
        QCOMPARE(keys.size(), size_t(4));

        // Restoring: -1 clears the field; a stored colour and text come back.
        list.rg_SetCurrentIndex(1);
        // Colour and text are changed to other values before restoring, so that the stored ones
        // are seen to come back.
        colours.rg_SetColor(16711680);
        store().rg_SetInt(QStringLiteral("组合框颜色.颜色"), 255);
        bare.rg_SetText(QStringLiteral("别的"));
        restoring(QStringLiteral("主界面"));
        store().rg_SyncComboBox(list, QString(), 0);
        store().rg_SyncComboBox(colours, QString(), 0);
        store().rg_SyncComboBox(bare, QString(), 1);
        QCOMPARE(list.rg_GetCurrentIndex(), -1);
        QCOMPARE(list.rg_GetText(), QString());
        QCOMPARE(colours.rg_GetColor(), 255);
        QCOMPARE(bare.rg_GetText(), QStringLiteral("自由文字"));

        // A tag text names a combo box without caption; a missing key keeps the choice.
        rg_VelmoraZuGeKuang1 tagged;
        host.place(tagged, 100);
        tagged.setTagText(QStringLiteral("长度"));
        tagged.rg_SetItemsText(QStringLiteral("甲\r\n乙"));
        tagged.rg_SetCurrentIndex(1);
        // The mode is still restoring and nothing is stored for this box yet, so index 1 has to
        // survive the call.
        store().rg_SyncComboBox(tagged, QString(), 0);
        QCOMPARE(tagged.rg_GetCurrentIndex(), 1);
        saving(QStringLiteral("主界面"));
        store().rg_SyncComboBox(tagged, QString(), 0);
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("组合框长度")), QStringLiteral("1"));
    }

    void checkBoxesRestoreWithoutEventsAndShareKeysByCaption()
    {
        Host host;
        rg_VelmoraXuanZhongKuang1 a, b;
        host.place(a, 10);
        host.place(b, 40);
        host.show();
        a.rg_SetCaption(QStringLiteral("忽略大小写"));
        b.rg_SetCaption(QStringLiteral("忽略大小写"));
        int events = 0;
        // Counts change events. Restoring must leave the count at 0, otherwise loading the
        // settings would run the handlers meant for a user's click.
        a.rg_CheckChanging.bind([&](rg_VelmoraAnNiu1*, qint64) {
            ++events;
            return 0;
        });

        restoring(QStringLiteral("主界面"));
        store().rg_SetBool(QStringLiteral("Velmora选中框忽略大小写"), false);
        // The baseline for both draw checks: no draw when the value is already right, exactly one
        // when it changes.
        int draws = a.drawCount();
        store().rg_SyncCheckBox(a, QString());  // already unchecked: not redrawn
        QCOMPARE(a.drawCount(), draws);

        store().rg_SetBool(QStringLiteral("Velmora选中框忽略大小写"), true);
        store().rg_SyncCheckBox(a, QString());
        QCOMPARE(a.rg_Checked, 1);
        QCOMPARE(a.drawCount(), draws + 1);
        QCOMPARE(events, 0);

        // Two boxes with one caption in one section share the key: the last saved wins.
        saving(QStringLiteral("主界面"));
        store().rg_SyncCheckBox(a, QString());
        store().rg_SyncCheckBox(b, QString());
        // Box a is checked and b is not. Both write the same key and b comes last, so a is
        // unchecked when it is restored below.
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("Velmora选中框忽略大小写")), QStringLiteral("假"));
        restoring(QStringLiteral("主界面"));
        store().rg_SyncCheckBox(a, QString());
        QCOMPARE(a.rg_Checked, 0);
    }

    // The stored value is the zero-based position of the checked member. A number outside 0 to 2
    // checks none, while text that is no number reads as 0 and checks the first.
    void radioGroupChecksOneMemberOrNone_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("second") << QStringLiteral("1") << QList<int>{0, 1, 0};
        QTest::newRow("beyond the members") << QStringLiteral("3") << QList<int>{0, 0, 0};
        QTest::newRow("negative") << QStringLiteral("-1") << QList<int>{0, 0, 0};
        QTest::newRow("not a number reads 0") << QStringLiteral("x") << QList<int>{1, 0, 0};
    }
    void radioGroupChecksOneMemberOrNone()
    {
        QFETCH(QString, value);
        QFETCH(QList<int>, checked);
        Host host;
        rg_VelmoraXuanZhongKuang1 boxes[3];
        rg_VelmoraXuanZhongKuangChanXuanLei1 group;
        group.tagNumber = 7;
        for (int i = 0; i < 3; ++i) {
            host.place(boxes[i], 10 + 30 * i);
            group.addMember(&boxes[i]);
        }
        host.show();
        // Starts with the third box checked, which no row expects at the end, so every row has to
        // change something.
        group.rg_CheckMember(&boxes[2]);
        int events = 0;
        // Bound after the call above, so that the setup itself is not counted as an event.
        group.rg_MemberChecked.bind(
            [&](rg_VelmoraXuanZhongKuangChanXuanLei1*, qint64, rg_VelmoraXuanZhongKuang1*, qint32) { ++events; });

        restoring(QStringLiteral("主界面"));
        store().rg_SetText(QStringLiteral("Velmora选中框单选类文字筛选"), value);
        const int draws0 = boxes[0].drawCount();
        store().rg_SyncRadioGroup(group, QStringLiteral("文字筛选"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(boxes[i].rg_Checked, checked[i]);
        QCOMPARE(events, 0);
        // Box 0 starts unchecked. It is drawn once if the row checks it, and not at all if it
        // stays as it is.
        QCOMPARE(boxes[0].drawCount(), draws0 + (checked[0] ? 1 : 0));

        // Saved under the tag number without a name.
        saving(QStringLiteral("主界面"));
        store().rg_SyncRadioGroup(group, QString());
        // With no member checked indexOf() gives -1, and the store is expected to write 0. The
        // rows 3 and -1 therefore both end with "0" in the store.
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("Velmora选中框单选类7")),
                 QString::number(std::max(0, int(checked.indexOf(1)))));
    }

    void keyCacheKeepsTheFirstKeyAndLeavesWithItsControl()
    {
        Host host;
        auto box = std::make_unique<rg_VelmoraXuanZhongKuang1>();
        host.place(*box, 10);
        box->rg_SetCaption(QStringLiteral("子目录"));
        saving(QStringLiteral("主界面"));
        store().rg_SyncCheckBox(*box, QString());
        box->rg_SetCaption(QStringLiteral("改名后"));
        store().rg_SyncCheckBox(*box, QString());
        // The key is built from the caption at the first call and then remembered for the control,
        // so a caption changed at run time does not start a second entry.
        QCOMPARE(store().cachedKeyOf(box.get()), QStringLiteral("Velmora选中框子目录"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("Velmora选中框改名后")), QStringLiteral("<none>"));

        // A name bypasses the cache.
        store().rg_SyncCheckBox(*box, QStringLiteral("别名"));
        QCOMPARE(stored(QStringLiteral("主界面"), QStringLiteral("Velmora选中框别名")), QStringLiteral("假"));

        auto group = std::make_unique<rg_VelmoraXuanZhongKuangChanXuanLei1>();
        group->tagNumber = 3;
        store().rg_SyncRadioGroup(*group, QString());
        QCOMPARE(store().cachedKeyOf(group.get()), QStringLiteral("Velmora选中框单选类3"));
        QLineEdit edit;
        edit.setProperty("tagText", QStringLiteral("路径"));
        store().rg_SyncEditBox(edit, QString());
        // Box, group and edit box have one cached key each; the call with a name added none.
        QCOMPARE(store().cachedKeyCount(), 3);

        // The addresses are kept only as lookup values after the objects are gone, and nothing is
        // read through them.
        const void* boxAddress = box.get();
        const void* groupAddress = group.get();
        box.reset();
        group.reset();
        // Only the edit box is left. Entries must go with their controls, because a new control
        // may be created at the same address and would otherwise inherit the old key.
        QCOMPARE(store().cachedKeyCount(), 1);
        QCOMPARE(store().cachedKeyOf(boxAddress), QString());
        QCOMPARE(store().cachedKeyOf(groupAddress), QString());
    }

    void editBoxesKeepTheirLineBreaksOutOfTheFile()
    {
        QLineEdit line;
        line.setText(QStringLiteral("关键字"));
        QPlainTextEdit multi;
        multi.setPlainText(QStringLiteral("第一行\n第二行"));
        saving(QStringLiteral("查找替换面板"));
        store().rg_SyncEditBox(line, QStringLiteral("查找内容"));
        store().rg_SyncEditBox(multi, QStringLiteral("替换内容"));
        QVERIFY(store().rg_SaveToFile());

        // A second store that reads the saved file, so the values below come from disk and not
        // from the memory of the first one.
        rg_VelmoraMFCZuJianPeiZhiLei reread;
        reread.rg_LoadFromFile(plat::joinPath(m_home->programFolder(), kIni), 2);
        // The line feed is stored as 0x1E, because a real one would split the INI line.
        QCOMPARE(reread.rg_GetRawText(QStringLiteral("查找替换面板"), QStringLiteral("编辑框替换内容"), {}),
                 QStringLiteral("第一行\x1E第二行"));
        line.clear();
        multi.clear();
        // Only the section is chosen here; the mode flag of a new store already stands for
        // restoring.
        reread.setCurrentSection(QStringLiteral("查找替换面板"));
        reread.rg_SyncEditBox(line, QStringLiteral("查找内容"));
        reread.rg_SyncEditBox(multi, QStringLiteral("替换内容"));
        QCOMPARE(line.text(), QStringLiteral("关键字"));
        QCOMPARE(multi.toPlainText(), QStringLiteral("第一行\n第二行"));
    }

    void buttonTagTextAsLargeValue()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 10);
        button.rg_SetCaption(QStringLiteral("批次名称"));
        button.setTagText(QStringLiteral("第一批\r\n第二批"));
        saving(QStringLiteral("文件归类"));
        // With true the text goes to a file of its own, named after section and key, in the ini
        // folder.
        store().rg_SyncButtonText(button, QString(), true);
        QVERIFY(store().rg_SaveToFile());
        const QString file =
            plat::joinPath(m_home->programFolder(), QStringLiteral("ini/[文件归类]Velmora按钮批次名称"));
        // Compared byte for byte: the file holds UTF-16 text with its real line breaks, not the
        // 0x1E used inside the INI file.
        QCOMPARE(testsupport::readRaw(file), rg_VelmoraNeiCunPeiZhiJiLei::utf16LeBytes(u"第一批\r\n第二批"));
        // The section's only value went to its own file, so the INI side has no section for it.
        QVERIFY(!store().sections().count(QStringLiteral("文件归类")));

        button.setTagText(QString());
        restoring(QStringLiteral("文件归类"));
        store().rg_SyncButtonText(button, QString(), true);
        QCOMPARE(button.tagText(), QStringLiteral("第一批\r\n第二批"));
        // Restoring sets the tag text and leaves the caption alone.
        QCOMPARE(button.rg_GetCaption(), QStringLiteral("批次名称"));

        // Without large: an INI line; a missing key keeps the tag text.
        saving(QStringLiteral("文件归类"));
        store().rg_SyncButtonText(button, QStringLiteral("关键词"), false);
        QCOMPARE(stored(QStringLiteral("文件归类"), QStringLiteral("Velmora按钮关键词")),
                 QStringLiteral("第一批\x1E第二批"));
        restoring(QStringLiteral("文件归类"));
        store().rg_SyncButtonText(button, QStringLiteral("缺少"), false);
        QCOMPARE(button.tagText(), QStringLiteral("第一批\r\n第二批"));
    }

    void menuCheckMarks()
    {
        DefinedMenu menu(editorOptionsMenu());
        // Shows that the definition was read correctly before the store gets involved.
        QVERIFY(menu.isItemChecked(20028));
        saving(QStringLiteral("主界面_多标签记事本"));
        store().rg_SyncMenuChecks(20028, QString(), menu);
        store().rg_SyncMenuChecks(20030, QString(), menu);
        QCOMPARE(stored(QStringLiteral("主界面_多标签记事本"), QStringLiteral("菜单自动换行")), QStringLiteral("真"));
        QCOMPARE(stored(QStringLiteral("主界面_多标签记事本"), QStringLiteral("菜单只读")), QStringLiteral("假"));

        restoring(QStringLiteral("主界面_多标签记事本"));
        // Both marks are stored opposite to the menu's present state, so each of the two calls has
        // to change its item.
        store().rg_SetText(QStringLiteral("菜单自动换行"), QStringLiteral("假"));
        store().rg_SetText(QStringLiteral("菜单只读"), QStringLiteral("真"));
        store().rg_SyncMenuChecks(20028, QString(), menu);
        store().rg_SyncMenuChecks(20030, QString(), menu);
        QVERIFY(!menu.isItemChecked(20028));
        // The menu's own answer and the QAction have to agree.
        QVERIFY(!menu.item(20028)->action->isChecked());
        QVERIFY(menu.isItemChecked(20030));

        // The key stays with the command id after a caption change; an id without item caches nothing.
        menu.setItemCaption(20028, QStringLiteral("换行"));
        saving(QStringLiteral("主界面_多标签记事本"));
        store().rg_SyncMenuChecks(20028, QString(), menu);
        QCOMPARE(stored(QStringLiteral("主界面_多标签记事本"), QStringLiteral("菜单换行")), QStringLiteral("<none>"));
        // Counted just before the call with the unknown id, so the comparison isolates what that
        // call adds.
        const qsizetype cached = store().cachedKeyCount();
        store().rg_SyncMenuChecks(29999, QString(), menu);
        QCOMPARE(store().cachedKeyCount(), cached);
    }

    // Listing and deleting on the program's one store.
    void findEntries_data()
    {
        // An empty filter lets everything pass, and the filters that are given must all match.
        // Keys come back sorted by section and then by key, not in the order they were added:
        // findEntries() stores 2名称 before 1名称 and expects 1名称 first.
        QTest::addColumn<QStringList>("filters");  // key contains, key excludes, section equals, contains, excludes
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no filter: all, sections in order")
            << QStringList{"", "", "", "", ""} << QStringList{"x", "k", "1名称", "1路径", "2名称", "2路径"};
        QTest::newRow("favourites") << QStringList{"名称", "", "目录树_收藏夹", "", ""}
                                    << QStringList{"1名称", "2名称"};
        QTest::newRow("key excludes") << QStringList{"", "名称", "目录树_收藏夹", "", ""}
                                      << QStringList{"1路径", "2路径"};
        QTest::newRow("section contains, case-sensitive") << QStringList{"", "", "", "主", ""} << QStringList{"k"};
        QTest::newRow("section contains other case") << QStringList{"", "", "", "a", ""} << QStringList{};
        QTest::newRow("section excludes") << QStringList{"", "", "", "", "收藏"} << QStringList{"x", "k"};
        QTest::newRow("equals is exact") << QStringList{"", "", "目录树", "", ""} << QStringList{};
    }
    void findEntries()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, keys);
        // Hides the member function store() on purpose of the lookup: rg_FindConfigEntries()
        // searches the shared store, not the one made in init().
        rg_VelmoraPeiZhiLei& store = rg_SharedControlStateStore;
        store.rg_SetValue(u"主界面"_qs, u"k"_qs, u"v"_qs);
        store.rg_SetValue(u"目录树_收藏夹"_qs, u"2名称"_qs, u"b"_qs);
        store.rg_SetValue(u"目录树_收藏夹"_qs, u"1名称"_qs, u"a"_qs);
        store.rg_SetValue(u"目录树_收藏夹"_qs, u"1路径"_qs, u"/a"_qs);
        store.rg_SetValue(u"目录树_收藏夹"_qs, u"2路径"_qs, u"/b"_qs);
        store.rg_SetValue(u"A"_qs, u"x"_qs, u"1"_qs);
        // Begins with an entry that must be gone afterwards, which shows that the result list is
        // replaced and not extended.
        QStringList found{"stale"};
        QCOMPARE(rg_FindConfigEntries(found, filters[0], filters[1], filters[2], filters[3], filters[4]),
                 qint32(keys.size()));
        QCOMPARE(found, keys);
    }

    void deleteEntries()
    {
        rg_VelmoraPeiZhiLei& store = rg_SharedControlStateStore;
        QStringList found;
        QCOMPARE(rg_FindConfigEntries(found, {}, {}, {}, {}, {}), 0);  // nothing loaded yet
        // The result is 0 when something was deleted, 1 when the section doesn't exist, and 2 when
        // the section exists but the key doesn't.
        QCOMPARE(rg_DeleteConfigEntry(u"s"_qs, u"a"_qs), 1);
        store.setCurrentSection(u"s"_qs);
        store.rg_SetText(u"a"_qs, u"1"_qs);
        store.rg_SetText(u"b"_qs, u"2"_qs);
        QCOMPARE(rg_DeleteConfigEntry(u"t"_qs, u"a"_qs), 1);
        QCOMPARE(rg_DeleteConfigEntry(u"s"_qs, u"c"_qs), 2);
        QCOMPARE(rg_DeleteConfigEntry(u"s"_qs, u"a"_qs), 0);
        QCOMPARE(store.rg_GetText(u"a"_qs, u"gone"_qs), u"gone"_qs);
        QCOMPARE(store.rg_GetText(u"b"_qs), u"2"_qs);
        // An empty key deletes the whole section, here with b still in it. The second call finds
        // no section and returns 1.
        QCOMPARE(rg_DeleteConfigEntry(u"s"_qs, QString()), 0);
        QCOMPARE(rg_DeleteConfigEntry(u"s"_qs, QString()), 1);
        // The current section is still s, so writing to it creates the deleted section again,
        // without the old key b.
        store.rg_SetText(u"c"_qs, u"3"_qs);
        QCOMPARE(store.textSnapshot(), u"[s]\r\nc=3\r\n"_qs);
    }
};

QTEST_MAIN(TestControlStateStore)
#include "tst_control_state_store.moc"
