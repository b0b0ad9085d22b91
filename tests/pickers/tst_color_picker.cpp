// The colour picker: the inputs kept in step, pasting and copying through the labels, the field
// and its cache, accepting, and the wait that ends on deactivation and on quitting.
#include "../controls/control_probe.h"
#include "pickers/color_field_cache.h"
#include "pickers/color_picker.h"
#include "platform/clock.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

namespace {

using Picker = rg_VelmoraYanSeXuanZeChuangKouLei;

QString text(const Picker& p, int input) { return p.input(input)->text(); }

QStringList all(const Picker& p)
{
    QStringList out;
    for (int i = 0; i < Picker::InputCount; ++i)
        out << text(p, i);
    return out;
}

// The middle of a cell of the field.
QPoint cellCentre(const Picker& p, int row, int column)
{
    const QRect r = p.cellRect(row, column);
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace

class TestColorPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    std::unique_ptr<QWidget> m_anchor;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        plat::ui::setScaleFactorForTesting(1.0);
        plat::installQtClipboard();
        m_anchor = std::make_unique<QWidget>();
        m_anchor->setGeometry(100, 100, 200, 26);
        m_anchor->show();
    }
    void cleanup()
    {
        plat::ui::clearHeldKeysForTesting();
        plat::setTickSourceForTesting(nullptr);
    }

    void initialColours_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("inputs");  // R G B E S L hex decimal
        QTest::newRow("white code") << -1 << QStringList{"255", "255", "255", "0", "0", "240", "#FFFFFF", "16777215"};
        QTest::newRow("red") << 0x0000FF << QStringList{"255", "0", "0", "0", "240", "120", "#FF0000", "16711680"};
        QTest::newRow("button face") << int(0xFF000000)
                                     << QStringList{"240", "240", "240", "0", "0", "225", "#F0F0F0", "15790320"};
    }
    void initialColours()
    {
        QFETCH(int, initial);
        QFETCH(QStringList, inputs);
        Picker p;
        p.openAt(m_anchor.get(), initial);
        QCOMPARE(all(p), inputs);
        QCOMPARE(p.size(), QSize(797, 490));
        QCOMPARE(p.rg_CellGap, 3);
        QCOMPARE(p.fieldCanvas().width(), 785);
        QCOMPARE(p.fieldCanvas().height(), 416);
        QCOMPARE(p.label(Picker::LabelCurrent)->text(), QStringLiteral("当前颜色 (右击下面色格可钉住数值不动)"));
        QCOMPARE(p.currentLabelBackground(), plat::ui::resolvePickerColor(initial));
    }

    void placedBesideTheAnchor()
    {
        // An anchor low at the right: the picker opens above it, right-aligned, inside the screen.
        QWidget anchor;
        const QRect screen = anchor.screen()->geometry();
        anchor.setGeometry(screen.right() - 199, screen.bottom() - 49, 200, 26);
        anchor.show();
        Picker p;
        p.openAt(&anchor, 0);
        const QRect a(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
        QCOMPARE(p.frameGeometry().bottom(), a.top() - 1);
        QCOMPARE(p.frameGeometry().right(), std::min(a.right(), screen.right()));
        QVERIFY(screen.contains(p.frameGeometry()));
    }

    void typedInputs_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("R 300 is its low byte")
            << int(Picker::InputR) << "300"
            << QStringList{"300", "255", "255", "120", "240", "140", "#2CFFFF", "2949119"};
        QTest::newRow("R letters read as 0")
            << int(Picker::InputR) << "abc"
            << QStringList{"abc", "255", "255", "120", "240", "120", "#00FFFF", "65535"};
        QTest::newRow("hex all F is white")
            << int(Picker::InputHex) << "#FFFFFFFF"
            << QStringList{"255", "255", "255", "0", "0", "240", "#FFFFFFFF", "16777215"};
        QTest::newRow("hex 80 in the top byte is black")
            << int(Picker::InputHex) << "#00000080" << QStringList{"0", "0", "0", "0", "0", "0", "#00000080", "0"};
        QTest::newRow("decimal") << int(Picker::InputDecimal) << "16744448"
                                 << QStringList{"255", "128", "0", "20", "240", "120", "#FF8000", "16744448"};
        QTest::newRow("lightness") << int(Picker::InputL) << "0"
                                   << QStringList{"0", "0", "0", "0", "0", "0", "#000000", "0"};
    }
    void typedInputs()
    {
        QFETCH(int, input);
        QFETCH(QString, typed);
        QFETCH(QStringList, inputs);
        Picker p;
        p.openAt(m_anchor.get(), -1);
        QLineEdit* edit = p.input(input);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(all(p), inputs);
        // The typed input is not rewritten under the caret, and Enter accepts the shown colour.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!p.hasWindow());
        QCOMPARE(p.waitForResult(), (inputs[Picker::InputDecimal].toInt() & 0xFF00) |
                                        (inputs[Picker::InputDecimal].toInt() >> 16) |
                                        ((inputs[Picker::InputDecimal].toInt() & 0xFF) << 16));
    }

    void stepButtons()
    {
        Picker p;
        p.openAt(m_anchor.get(), 0x000080);
        QCOMPARE(text(p, Picker::InputR), QStringLiteral("128"));
        p.stepButton(Picker::InputR, true)->click();
        QCOMPARE(text(p, Picker::InputR), QStringLiteral("129"));
        QCOMPARE(p.input(Picker::InputR)->selectedText(), QStringLiteral("129"));
        QCOMPARE(text(p, Picker::InputHex), QStringLiteral("#810000"));
        p.input(Picker::InputG)->setText(QStringLiteral("0"));
        p.stepButton(Picker::InputG, false)->click();
        QCOMPARE(text(p, Picker::InputG), QStringLiteral("0"));
        // E, S and L step within 0 to 255 too.
        p.input(Picker::InputS)->setText(QStringLiteral("250"));
        for (int i = 0; i < 10; ++i)
            p.stepButton(Picker::InputS, true)->click();
        QCOMPARE(text(p, Picker::InputS), QStringLiteral("255"));
    }

    void pasteThroughLabels_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("status");
        QTest::newRow("RGB") << int(Picker::LabelRgb) << "RGB (255, 128, 0)"
                             << "16744448" << QString();
        QTest::newRow("RGB without parentheses") << int(Picker::LabelRgb) << "12,34,56"
                                                 << "795192" << QString();
        QTest::newRow("the word plays no part") << int(Picker::LabelRgb) << "ESL (1,2,3)"
                                                << "66051" << QString();
        QTest::newRow("RGB two parts") << int(Picker::LabelRgb) << "(1,2)"
                                       << "16777215" << QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)");
        QTest::newRow("ESL") << int(Picker::LabelEsl) << "ESL (0,240,120)"
                             << "16711680" << QString();
        QTest::newRow("ESL bad") << int(Picker::LabelEsl) << "nothing"
                                 << "16777215" << QStringLiteral("你粘贴的ESL不合规，格式为 ESL (128,240,120)");
        QTest::newRow("hexadecimal") << int(Picker::LabelHex) << "#102030"
                                     << "1056816" << QString();
        QTest::newRow("decimal") << int(Picker::LabelDecimal) << "255"
                                 << "255" << QString();
    }
    void pasteThroughLabels()
    {
        QFETCH(int, label);
        QFETCH(QString, clipboard);
        QFETCH(QString, decimal);
        QFETCH(QString, status);
        Picker p;
        p.openAt(m_anchor.get(), -1);
        setClipboard(clipboard);
        press(*p.label(label), QPoint(3, 3));
        QCOMPARE(text(p, Picker::InputDecimal), decimal);
        if (!status.isEmpty())
            QCOMPARE(p.label(Picker::LabelCurrent)->text(), status);
        QVERIFY(p.hasWindow());
    }

    void copyThroughLabelsAndInputs()
    {
        Picker p;
        p.openAt(m_anchor.get(), 0x0080FF);
        QCOMPARE(text(p, Picker::InputDecimal), QStringLiteral("16744448"));
        const QString before = p.label(Picker::LabelCurrent)->text();
        release(*p.label(Picker::LabelRgb), QPoint(3, 3), Qt::RightButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("RGB (255,128,0)"));
        QCOMPARE(p.label(Picker::LabelCurrent)->text(), QStringLiteral("已复制"));
        release(*p.label(Picker::LabelEsl), QPoint(3, 3), Qt::RightButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ESL (20,240,120)"));
        // The label's own text comes back when the status time is up, also after two statuses.
        QVERIFY(p.fireTimerForTesting(Picker::StatusTimer));
        QCOMPARE(p.label(Picker::LabelCurrent)->text(), before);
        QVERIFY(!p.isTimerRunning(Picker::StatusTimer));

        doubleClick(*p.input(Picker::InputDecimal), QPoint(3, 3));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("33023"));
        QCOMPARE(p.label(Picker::LabelCurrent)->text(), QStringLiteral("已复制Quorin颜色:33023"));
        doubleClick(*p.input(Picker::InputHex), QPoint(3, 3));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0x0080FF"));
        // The R input copies nothing.
        doubleClick(*p.input(Picker::InputR), QPoint(3, 3));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0x0080FF"));
    }

    void fieldFollowsTheMouse()
    {
        rg_Velmora_MingLingJi::rg_ColorFieldCache.rg_ClearEntries();
        Picker p;
        p.openAt(m_anchor.get(), -1);
        QCOMPARE(p.cellsDrawn(), 900);
        plat::ui::Control& field = *p.colorField();
        move(field, cellCentre(p, 0, 0));
        QCOMPARE(all(p), (QStringList{"0", "0", "0", "0", "240", "0", "#000000", "0"}));
        const int drawn = p.cellsDrawn();
        move(field, cellCentre(p, 0, 0) + QPoint(1, 1));
        QCOMPARE(p.cellsDrawn(), drawn);  // inside one cell: nothing drawn
        move(field, cellCentre(p, 0, 1));
        QCOMPARE(p.cellsDrawn(), drawn + 2);  // the cell left and the cell entered
        // The hovered cell is drawn larger by half the gap on each side.
        const QRect r = p.cellRect(0, 1);
        QCOMPARE(p.fieldCanvas().pixel(r.left() - 1, r.top()), 0x999999);
        // The bottom row is a grey ramp from white to black.
        move(field, cellCentre(p, 29, 0));
        QCOMPARE(text(p, Picker::InputHex), QStringLiteral("#FFFFFF"));
        QCOMPARE(text(p, Picker::InputE), QStringLiteral("240"));
        move(field, cellCentre(p, 29, 29));
        QCOMPARE(text(p, Picker::InputHex), QStringLiteral("#000000"));
        // A gap belongs to no cell; a release there accepts nothing.
        move(field, QPoint(r.right() + 1, r.top() + 2));
        release(field, QPoint(r.right() + 1, r.top() + 2));
        QVERIFY(p.hasWindow());
        // With Ctrl held the field stands still, and the hovered cell is forgotten.
        move(field, cellCentre(p, 10, 10));
        const QString held = text(p, Picker::InputHex);
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        move(field, cellCentre(p, 12, 3));
        QCOMPARE(text(p, Picker::InputHex), held);
        release(field, cellCentre(p, 12, 3));
        QVERIFY(p.hasWindow());
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, false);
        move(field, cellCentre(p, 12, 3));
        const QString taken = text(p, Picker::InputDecimal);
        release(field, cellCentre(p, 12, 3));
        QVERIFY(!p.hasWindow());
        const int v = taken.toInt();
        QCOMPARE(p.waitForResult(), (v & 0xFF00) | (v >> 16) | ((v & 0xFF) << 16));
    }

    void fieldCacheServesTheNextPicker()
    {
        rg_Velmora_MingLingJi::rg_ColorFieldCache.rg_ClearEntries();
        {
            Picker first;
            first.openAt(m_anchor.get(), -1);
            QCOMPARE(first.cellsDrawn(), 900);
            QVERIFY(rg_Velmora_MingLingJi::rg_ColorFieldCache.rg_ContainsKey(first.cacheKey()));
        }
        Picker second;
        second.openAt(m_anchor.get(), -1);
        QCOMPARE(second.cellsDrawn(), 0);
        QCOMPARE(second.fieldCanvas().pixel(cellCentre(second, 29, 0).x(), cellCentre(second, 29, 0).y()), 0xFFFFFF);
        // Another saturation draws the field anew and keeps no picture of it past the picker.
        second.saturationBar()->rg_SetPosition(41);
        QCOMPARE(second.rg_FieldSaturation, 200);
        QVERIFY(second.label(Picker::LabelCurrent)->text().endsWith(QStringLiteral(" 饱和度200")));
        QCOMPARE(second.cellsDrawn(), 900);
        const qint32 key = second.cacheKey();
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&second, &deactivate);
        QVERIFY(!rg_Velmora_MingLingJi::rg_ColorFieldCache.rg_ContainsKey(key));
    }

    void pinning()
    {
        Picker p;
        p.openAt(m_anchor.get(), -1);
        plat::ui::Control& field = *p.colorField();
        move(field, cellCentre(p, 5, 5));
        const QString pinned = text(p, Picker::InputHex);
        release(field, cellCentre(p, 5, 5), Qt::RightButton);
        QVERIFY(p.rg_Pinned);
        QVERIFY(p.label(Picker::LabelCurrent)->text().contains(QStringLiteral("已钉")));
        move(field, cellCentre(p, 8, 2));
        QCOMPARE(text(p, Picker::InputHex), pinned);
        QCOMPARE(p.rg_MarkedRow, 8);
        release(field, cellCentre(p, 8, 2), Qt::RightButton);  // another cell: taken, still pinned
        QVERIFY(p.rg_Pinned);
        QVERIFY(text(p, Picker::InputHex) != pinned);
        release(field, cellCentre(p, 8, 2), Qt::RightButton);  // the same colour: unpinned
        QVERIFY(!p.rg_Pinned);
    }

    void currentLabelAccepts()
    {
        Picker p;
        p.openAt(m_anchor.get(), 0x00FF00);
        p.input(Picker::InputG)->setText(QStringLiteral("128"));
        press(*p.label(Picker::LabelCurrent), QPoint(5, 5));
        QVERIFY(p.hasWindow());
        release(*p.label(Picker::LabelCurrent), QPoint(5, 5));
        QVERIFY(!p.hasWindow());
        QCOMPARE(p.waitForResult(), 0x008000);
    }

    void deactivationEndsTheWait()
    {
        Picker p;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!p.isVisible())
                return;
            poll.stop();
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&p, &deactivate);
        });
        poll.start();
        QCOMPARE(p.rg_PickColor(m_anchor.get(), 0x123456), -1);
        QVERIFY(!p.isVisible());
    }

    // A quit request posted just before the picker opens ends its wait at once, and the
    // application still quits: showing the picker's window does not drop the request.
    void quitPostedBeforeOpeningEndsTheWait()
    {
        // No pump point delivers the request while the picker is built (showing a window drops a
        // posted request): the clock stands still after one pump, as when the build takes less
        // than a pump interval.
        plat::setTickSourceForTesting([]() -> quint32 { return 5000; });
        plat::pumpIfDue();
        Picker p;
        bool waited = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!p.isVisible())
                return;
            // The wait runs its loop: it outlived the quit request. A click elsewhere ends it.
            waited = true;
            poll.stop();
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&p, &deactivate);
        });
        poll.start();
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        QCOMPARE(p.rg_PickColor(m_anchor.get(), 0x123456), -1);
        QVERIFY2(!waited, "the wait went on after the quit request");
        QVERIFY(!p.hasWindow());
        // Passed on: the application is quitting, so a loop started now does not run.
        QEventLoop later;
        QTimer::singleShot(0, &later, [&] { later.exit(7); });
        QCOMPARE(later.exec(), -1);
        // The application's own loop, run and ended, clears the request for the next case.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        m_anchor->show();
    }

    // Last: the quit request ends every loop of the run.
    void quittingEndsTheWait()
    {
        Picker p;
        QTimer::singleShot(20, [] {
            QEvent quit(QEvent::Quit);
            QApplication::sendEvent(qApp, &quit);
        });
        QCOMPARE(p.rg_PickColor(m_anchor.get(), 0x123456), -1);
        QVERIFY(!p.hasWindow());
    }
};

QTEST_MAIN(TestColorPicker)
#include "tst_color_picker.moc"
