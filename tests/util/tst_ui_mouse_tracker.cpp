// The mouse enter and leave tracker, driven by a replaced cursor and by calling the clock's timer
// procedure instead of waiting for its timer.
#include "config/clock_registry.h"
#include "platform/ui/control.h"
#include "platform/ui/input_state.h"
#include "util/ui/mouse_tracker.h"

#include <QTest>

#include <memory>

using namespace rg_Velmora_MingLingJi;

namespace {

// Drives the tracker without a real mouse or waiting: tests report positions through
// rg_OnMouseEnter, move this replaced cursor and call tick() for one poll. The tracker ties the
// reported point to the cursor position at that moment and later estimates the point in the
// control as the reported one plus the cursor's movement. So g_cursor has to be set before a
// report, and moved between report and tick. Handlers write to m_log, which shows both the events
// and their order.
QPoint g_cursor;

// Takes the registry's lock for the lookup. An id of 0 counts as no timer.
bool registered(std::intptr_t id)
{
    std::lock_guard lock(rg_ClockLock);
    return id != 0 && rg_ClockMap.rg_ContainsKey(id);
}

}  // namespace

class TestUiMouseTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both controls belong to m_window and go with it; a test that deletes one sets its pointer to
    // null.
    QWidget* m_a = nullptr;
    QWidget* m_b = nullptr;
    std::unique_ptr<rg_VelmoraYiRuYiChuShiJianLei> m_tracker;
    QStringList m_log;

    // Compares addresses without following them, so a control that is already gone does no harm
    // here.
    QString nameOf(QWidget* w) const
    {
        return w == m_a ? QStringLiteral("A") : w == m_b ? QStringLiteral("B") : QStringLiteral("?");
    }
    // Asks the tracker for its current id, so it needs a living tracker; a test that polls after
    // destruction keeps the id itself.
    void tick() { rg_ClockTimerProc(m_tracker->clock().timerId()); }

private Q_SLOTS:
    void init()
    {
        plat::ui::setCursorSourceForTesting([] { return g_cursor; });
        g_cursor = QPoint(500, 500);
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_a = new QWidget(m_window.get());
        m_a->setGeometry(10, 10, 100, 50);
        m_b = new QWidget(m_window.get());
        m_b->setGeometry(10, 100, 100, 50);
        m_tracker = std::make_unique<rg_VelmoraYiRuYiChuShiJianLei>();
        m_log.clear();
        // The handler gets the control twice; a "!" in the log would show that the two differ.
        m_tracker->enter.bind([this](rg_VelmoraYiRuYiChuShiJianLei*, QWidget* c, QWidget* same, qint32 v) {
            m_log << QStringLiteral("enter %1%2 %3").arg(nameOf(c), c == same ? QString() : QStringLiteral("!")).arg(v);
            return 0;
        });
        m_tracker->leave.bind([this](rg_VelmoraYiRuYiChuShiJianLei*, QWidget* c, QWidget* same, qint32 v) {
            m_log << QStringLiteral("leave %1%2 %3").arg(nameOf(c), c == same ? QString() : QStringLiteral("!")).arg(v);
            // Differs from the 0 of an unbound event, so leaveReturnsTheHandlersResult can tell
            // whether the handler's value came through.
            return 7;
        });
    }
    void cleanup()
    {
        // The tracker goes first, while the controls it may still be tracking exist.
        m_tracker.reset();
        m_window.reset();
        plat::ui::setCursorSourceForTesting(nullptr);
    }

    void firstReportEntersAndStartsPolling()
    {
        // 1 means a new entry; further reports from the same control give 0 and fire nothing.
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 5, 5), 1);
        QCOMPARE(m_log, QStringList({"enter A 0"}));
        QCOMPARE(m_tracker->clock().interval(), 50);
        QVERIFY(registered(m_tracker->clock().timerId()));
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 6, 6), 0);
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 7, 7), 0);
        QCOMPARE(m_log.size(), 1);
    }

    void anotherControlLeavesTheFirstAndKeepsTheTimer()
    {
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);
        const std::intptr_t id = m_tracker->clock().timerId();
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_b, 5, 5), 1);
        // The old control's leave comes before the new one's enter, so handlers do not see two
        // controls entered at once.
        QCOMPARE(m_log, QStringList({"enter A 0", "leave A 0", "enter B 0"}));
        QCOMPARE(m_tracker->clock().timerId(), id);
        QCOMPARE(m_tracker->trackedControl(), m_b);
    }

    void movingOffFiresLeaveAndStopsPolling()
    {
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);
        // Kept now because the check after the leave needs the id of the stopped timer.
        const std::intptr_t id = m_tracker->clock().timerId();
        g_cursor += QPoint(90, 40);  // estimated (95, 45): still inside
        tick();
        QCOMPARE(m_log.size(), 1);
        g_cursor += QPoint(0, 5);  // (95, 50): below the bottom edge
        tick();
        QCOMPARE(m_log, QStringList({"enter A 0", "leave A 0"}));
        QCOMPARE(m_tracker->clock().interval(), 0);
        QVERIFY(!registered(id));
        QCOMPARE(m_tracker->trackedControl(), nullptr);
        // The leave forgot the control, so the same one counts as new. The reference is now the
        // current cursor, (590, 545), at point (1, 1).
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 1, 1), 1);  // an entry again
        QCOMPARE(m_log.last(), QStringLiteral("enter A 0"));
    }

    void rightAndBottomEdgesAreExclusive_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("inside");
        QTest::newRow("x 99") << QPoint(99, 0) << true;
        QTest::newRow("x 100") << QPoint(100, 0) << false;
        QTest::newRow("y 49") << QPoint(0, 49) << true;
        QTest::newRow("y 50") << QPoint(0, 50) << false;
        QTest::newRow("x -1") << QPoint(-1, 0) << false;
    }
    void rightAndBottomEdgesAreExclusive()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, inside);
        // Reported at (0, 0), so the cursor's offset is itself the estimated point in the 100 by
        // 50 control.
        m_tracker->rg_OnMouseEnter(m_a, 0, 0);
        g_cursor += offset;
        tick();
        QCOMPARE(m_tracker->trackedControl() == m_a, inside);
    }

    void reportsDuringTheLeaveOfAnEntryChangeNothing()
    {
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);
        qint32 nested = -1;
        // Stands in for the handler bound in init. It refers to a local variable, which is sound
        // because destroying the tracker in cleanup fires no leave.
        m_tracker->leave.bind([&](rg_VelmoraYiRuYiChuShiJianLei*, QWidget*, QWidget*, qint32) {
            nested = m_tracker->rg_OnMouseEnter(m_a, 1, 1);
            m_log << QStringLiteral("leave");
            return 0;
        });
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_b, 5, 5), 1);
        // The nested report for A is turned away while A is being left; otherwise A would be
        // entered again in the middle of the change to B.
        QCOMPARE(nested, 0);
        QCOMPARE(m_log, QStringList({"enter A 0", "leave", "enter B 0"}));
        QCOMPARE(m_tracker->trackedControl(), m_b);
    }

    void aMovedControlKeepsItsReferenceUntilTheNextReport()
    {
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);  // cursor (500, 500) at (5, 5)
        m_a->move(30, 10);                      // the control moves under the resting mouse
        g_cursor = QPoint(590, 500);            // estimate 95: inside
        // The estimate is 5 + 90 = 95, from the stored reference. Measured from the control's new
        // place it would be 75.
        tick();
        QCOMPARE(m_tracker->trackedControl(), m_a);
        // A report from the moved control sets a new reference point.
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 50, 5), 0);
        g_cursor = QPoint(639, 500);  // 50 + 49 = 99: inside
        tick();
        QCOMPARE(m_tracker->trackedControl(), m_a);
        // 50 + 50 = 100 equals the width, which is already outside.
        g_cursor = QPoint(640, 500);
        tick();
        QCOMPARE(m_log.last(), QStringLiteral("leave A 0"));

        // Without a move the report keeps the entry's reference.
        g_cursor = QPoint(500, 500);
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);
        // Were this report taken as the reference, the next estimate would be 90 + 94 = 184 and
        // the poll would fire a leave.
        m_tracker->rg_OnMouseEnter(m_a, 90, 5);  // ignored: same place
        g_cursor = QPoint(594, 500);             // 5 + 94 = 99: inside by the old reference
        tick();
        QCOMPARE(m_tracker->trackedControl(), m_a);
    }

    void aControlWithoutWindowLeavesAtTheFirstPoll()
    {
        plat::ui::Control unborn;
        // The entry itself is accepted without a window; it is the poll that lets the control go,
        // although the cursor has not moved.
        QCOMPARE(m_tracker->rg_OnMouseEnter(&unborn, 0, 0), 1);
        tick();
        QCOMPARE(m_tracker->trackedControl(), nullptr);
        QCOMPARE(m_tracker->clock().interval(), 0);
    }

    void leaveReturnsTheHandlersResult()
    {
        // Fires the event directly, with no control tracked, and passes the value 3 on to the
        // handler.
        QCOMPARE(m_tracker->rg_FireLeave(m_a, m_a, 3), 7);
        QCOMPARE(m_log.last(), QStringLiteral("leave A 3"));
        m_tracker->leave.unbind();
        QCOMPARE(m_tracker->rg_FireLeave(m_a, m_a, 3), 0);
    }

    void destroyingStopsPollingWithoutLeave()
    {
        m_tracker->rg_OnMouseEnter(m_a, 5, 5);
        // Read before the reset, as afterwards there is no tracker to ask.
        const std::intptr_t id = m_tracker->clock().timerId();
        m_tracker.reset();
        QVERIFY(!registered(id));
        QCOMPARE(rg_ClockTimerProc(id), 0);  // a late tick reaches nobody
        QCOMPARE(m_log, QStringList({"enter A 0"}));
    }

    void aDeletedControlStopsThePollQuietly()
    {
        m_tracker->rg_OnMouseEnter(m_b, 5, 5);
        // The deletion also takes the control out of its parent, so cleanup does not delete it a
        // second time.
        delete m_b;
        m_b = nullptr;
        tick();
        QCOMPARE(m_tracker->clock().interval(), 0);
        // No leave is logged: a handler would get a pointer to a control that no longer exists.
        QCOMPARE(m_log, QStringList({"enter B 0"}));
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 5, 5), 1);
    }

    void anotherControlEntersBeforeThePollNoticesADeletedOne()
    {
        m_tracker->rg_OnMouseEnter(m_b, 5, 5);
        delete m_b;
        m_b = nullptr;
        // The new entry has to notice by itself that the old control is gone and skip its leave,
        // since no poll has cleared it.
        QCOMPARE(m_tracker->rg_OnMouseEnter(m_a, 5, 5), 1);  // no poll in between
        QCOMPARE(m_log, QStringList({"enter B 0", "enter A 0"}));
        QCOMPARE(m_tracker->trackedControl(), m_a);
        QCOMPARE(m_tracker->clock().interval(), 50);
        // The estimate is 5 + 500 = 505 both ways, well outside A, which shows that polling now
        // follows A.
        g_cursor = QPoint(1000, 1000);
        tick();
        QCOMPARE(m_log.last(), QStringLiteral("leave A 0"));
    }
};

QTEST_MAIN(TestUiMouseTracker)
#include "tst_ui_mouse_tracker.moc"
