// The scroll bar: thumb length and placement, position clamping and reports, arrows, track
// clicks, the held-button poll, right presses, the wheel, and redraw requests coalesced on the GUI
// thread, also when they come from worker threads.
#include "control_probe.h"
#include "controls/scroll_bar.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"

#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <memory>
#include <thread>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;
using Bar = rg_VelmoraGunDongTiao1;

namespace {

// Outline of the arrows and the thumb at rest; the next colour marks the part that is hot or
// pressed.
constexpr qint32 Outline = 0xB99D7F;
constexpr qint32 HotOutline = 0x8050FF;
constexpr qint32 Track = 0xECECEC;

// Parent window for the bars, declared before the bar in the tests so that the bar is destroyed
// first.
struct Host {
    QWidget window;
    Host() { window.resize(400, 400); }
    // Sets the orientation and the counts before creating the window, so that the first layout and
    // the first report already use them.
    void place(Bar& bar, int w, int h, int orientation = 0, int maximum = 100, int items = 0)
    {
        bar.rg_Orientation = orientation;
        bar.rg_MaxPosition = maximum;
        bar.rg_ItemCount = items;
        QVERIFY(bar.createWindow(&window, 10, 10, w, h, 0, plat::ui::Control::Units::Pixels));
    }
};

// Records the reported positions.
struct Reports {
    // Positions in the order reported, starting with the 1 reported on creation if the recorder is
    // bound before place().
    QList<int> positions;
    // Set once a report arrives on a thread other than the application's, and never cleared.
    bool offGuiThread = false;
    explicit Reports(Bar& bar)
    {
        // The handler keeps a pointer to this recorder, so the recorder must stay where it was
        // built for as long as the bar can report.
        bar.rg_PositionChanged.bind([this](Bar*, qint64, qint32 position) {
            positions << position;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offGuiThread = true;
        });
    }
};

}  // namespace

// Drives a bar by presses, hand-fired poll ticks and calls, then compares its position, its
// reports and single pixels. Most tests use a bar of 200 by 16: arrow boxes take pixels 0 to 15
// and 184 to 199, and one free pixel beside each leaves 166 for the thumb's travel and length,
// from 17 to 182. Cursor and button state are replaced by test values, so the real mouse plays no
// part.
class TestScrollBar : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        plat::ui::setScaleFactorForTesting(1.0);
    }
    // Runs after each test and data row, also after a failed one. The cursor sources capture a
    // local variable by reference and would dangle if they stayed installed, and a key left held
    // would make the next test's polls see a pressed button.
    void cleanup()
    {
        plat::ui::setCursorSourceForTesting(nullptr);
        plat::ui::clearHeldKeysForTesting();
    }

    // Without extra items the thumb gives up 5 pixels per position: 166 - 10 * 5 = 116. For 100
    // positions that is negative, so the thickness of 16 is the minimum. With more items than
    // positions the thumb shows the visible share: 166 / 50 * (50 - 41) = 29.88, cut to 29.
    void thumbLengthFollowsPositionsAndItems_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("thumb");
        QTest::newRow("ten positions") << 0 << 10 << 0 << 116;
        QTest::newRow("ten positions, vertical") << 1 << 10 << 0 << 116;
        QTest::newRow("too many positions: the thickness") << 0 << 100 << 0 << 16;
        QTest::newRow("more items than positions") << 0 << 41 << 50 << 29;
        QTest::newRow("items no more than positions") << 0 << 10 << 10 << 116;
    }
    void thumbLengthFollowsPositionsAndItems()
    {
        QFETCH(int, orientation);
        QFETCH(int, maximum);
        QFETCH(int, items);
        QFETCH(int, thumb);
        Host host;
        Bar bar;
        if (orientation == 0)
            host.place(bar, 200, 16, 0, maximum, items);
        else
            host.place(bar, 16, 200, 1, maximum, items);
        QCOMPARE(bar.rg_Length, 200);
        QCOMPARE(bar.rg_Thickness, 16);
        QCOMPARE(bar.rg_ThumbLength, thumb);
        QCOMPARE(bar.rg_ThumbStart, 17);
        // The thumb's outline at both ends, the track just outside it.
        const auto at = [&](int along, int across) {
            // Swaps the coordinates for a vertical bar, so that one set of checks serves both
            // orientations.
            return orientation == 0 ? pixelAt(bar, along, across) : pixelAt(bar, across, along);
        };
        QCOMPARE(at(17, 8), Outline);
        QCOMPARE(at(17 + thumb - 1, 8), Outline);
        // Pixel 16 is the free one between the first arrow box and the thumb.
        QCOMPARE(at(16, 8), Track);
        QCOMPARE(at(17 + thumb, 8), Track);
        // Arrow boxes at both ends.
        QCOMPARE(at(0, 0), Outline);
        QCOMPARE(at(15, 15), Outline);
        QCOMPARE(at(199, 8), Outline);
        QCOMPARE(at(184, 8), Outline);
    }

    void positionIsClampedAndReported()
    {
        Host host;
        Bar bar;
        Reports reports(bar);
        host.place(bar, 200, 16, 0, 100);
        // Creation itself reports position 1, so the later lists begin with it.
        QCOMPARE(reports.positions, QList<int>({1}));
        bar.rg_SetPosition(5);
        QCOMPARE(bar.rg_Position, 5);
        bar.rg_SetPosition(0);
        // Positions run from 1 to the maximum: 0 becomes 1, and 500 becomes 100.
        QCOMPARE(bar.rg_Position, 1);
        bar.rg_SetPosition(500);
        QCOMPARE(bar.rg_Position, 100);
        bar.rg_SetPosition(100);  // unchanged: not reported again
        QCOMPARE(reports.positions, QList<int>({1, 5, 1, 100}));
        QCOMPARE(bar.rg_ReportedPosition, 100);
        // The thumb sits at the end of the track.
        QCOMPARE(bar.rg_ThumbStart + bar.rg_ThumbLength, 200 - 16 - 1);

        bar.rg_SetMaxPosition(10);
        // Lowering the maximum pulls a position of 100 down to 10 and reports it like any other
        // change.
        QCOMPARE(bar.rg_Position, 10);
        QCOMPARE(reports.positions.last(), 10);
        bar.rg_SetMaxPosition(1);
        QCOMPARE(bar.rg_Position, 1);
        // A single position leaves nothing to travel, so the pixels per position are 0 and the
        // thumb returns to its start.
        QCOMPARE(bar.rg_StepPixels, 0.0);
        QCOMPARE(bar.rg_ThumbStart, 17);
    }

    // A bar that cannot move its thumb never divides by its zero pixels per position.
    void unmovableThumbKeepsThePosition_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("positionPixels");
        QTest::addColumn<int>("along");
        // The step is 0 here because of the number of positions, although the thumb leaves part of
        // the track free.
        QTest::newRow("one position, track after the thumb") << 1 << 5 << 180;
        // With 0 pixels given up per position the thumb fills all 166 pixels, so there is no room
        // to move in spite of ten positions.
        QTest::newRow("thumb fills the track, just after it") << 10 << 0 << 184;
        QTest::newRow("thumb fills the track, just before it") << 10 << 0 << 16;
        QTest::newRow("no positions at all") << 0 << 5 << 180;
    }
    void unmovableThumbKeepsThePosition()
    {
        QFETCH(int, maximum);
        QFETCH(int, positionPixels);
        QFETCH(int, along);
        Host host;
        Bar bar;
        bar.rg_PositionPixels = positionPixels;
        Reports reports(bar);
        host.place(bar, 200, 16, 0, maximum);
        QCOMPARE(bar.rg_StepPixels, 0.0);
        QCOMPARE(bar.rg_Position, 1);
        int clicked = 0;
        bar.rg_TrackClicked.bind([&](Bar*, qint64, qint32, qint32, qint32) { ++clicked; });
        press(bar, QPoint(along, 8));
        release(bar, QPoint(along, 8));
        // The click is still reported although the position cannot change.
        QCOMPARE(clicked, 1);
        QCOMPARE(bar.rg_Position, 1);
        // Dragging the thumb does not move it either.
        QPoint cursor(100, 100);
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        press(bar, QPoint(100, 8));
        QCOMPARE(bar.rg_Dragging, 1);
        // Moving 60 pixels would be several positions on a movable thumb; here the poll must leave
        // the position at 1 and report nothing further.
        cursor.rx() += 60;
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 1);
        QCOMPARE(reports.positions, QList<int>({1}));
    }

    void trackClickJumpsTowardsThePoint_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("along");
        QTest::addColumn<int>("expected");
        // 200 x 16, ten positions: thumb 116, 50 / 9 pixels per position.
        QTest::newRow("after the thumb") << 1 << 150 << 4;   // ceil(17 / 5.56)
        QTest::newRow("before the thumb") << 10 << 40 << 5;  // ceil(23 / 5.56)
        // The distance from the track's start is 0, which would give position 0, so the lower
        // limit makes it 1.
        QTest::newRow("just after the first arrow") << 10 << 17 << 1;
    }
    void trackClickJumpsTowardsThePoint()
    {
        QFETCH(int, start);
        QFETCH(int, along);
        QFETCH(int, expected);
        Host host;
        Bar bar;
        host.place(bar, 200, 16, 0, 10);
        bar.rg_SetPosition(start);
        int seenInHandler = -1;
        bar.rg_TrackClicked.bind([&](Bar* b, qint64, qint32 x, qint32, qint32) {
            QCOMPARE(x, along);
            // Read inside the handler to show the order: the new position has been drawn and
            // reported before the click event fires.
            seenInHandler = b->rg_ReportedPosition;
        });
        press(bar, QPoint(along, 8));
        QCOMPARE(bar.rg_Position, expected);
        QCOMPARE(seenInHandler, expected);  // the press was handled and drawn first
        QCOMPARE(bar.rg_HotPart, 0);
        // A click on the track is finished at once: no part stays hot and no poll is started,
        // unlike a press on an arrow or the thumb.
        QVERIFY(!bar.isTimerRunning(Bar::PollTimer));
    }

    // An arrow press moves by rg_Step once, from 1 to 6, and starts a poll every 30 milliseconds.
    // The poll watches for the release and does not repeat the step.
    void heldArrowStepsOnceAndStaysPressed()
    {
        Host host;
        Bar bar;
        bar.rg_Step = 5;
        Reports reports(bar);
        host.place(bar, 200, 16, 0, 100);
        int clicked = 0;
        bar.rg_TrackClicked.bind([&](Bar*, qint64, qint32, qint32, qint32) { ++clicked; });
        // The poll asks for the button state rather than waiting for a release event, so the key
        // must be marked as held before the press.
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        press(bar, QPoint(195, 8));
        QCOMPARE(bar.rg_Position, 6);
        QCOMPARE(bar.rg_HotPart, 2);
        QCOMPARE(bar.rg_ButtonDown, 1);
        QCOMPARE(clicked, 1);
        QCOMPARE(bar.timerInterval(Bar::PollTimer), 30);
        // Pixel 199 lies on the outer edge of the second arrow box, so its colour shows whether
        // that arrow is drawn hot.
        QCOMPARE(pixelAt(bar, 199, 8), HotOutline);
        // Five ticks fired by hand take the place of a long hold, without waiting for real time.
        for (int i = 0; i < 5; ++i)
            QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 6);
        QCOMPARE(pixelAt(bar, 199, 8), HotOutline);
        // Released: the poll ends and the arrow is drawn at rest.
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
        int dragEnded = 0;
        bar.rg_DragEnded.bind([&](Bar*, qint64) { ++dragEnded; });
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QVERIFY(!bar.isTimerRunning(Bar::PollTimer));
        QCOMPARE(bar.rg_ButtonDown, 0);
        QCOMPARE(bar.rg_HotPart, 0);
        // The end of an arrow press is not a drag, so this event stays silent.
        QCOMPARE(dragEnded, 0);
        QCOMPARE(pixelAt(bar, 199, 8), Outline);
        // The first arrow steps back.
        press(bar, QPoint(3, 8));
        QCOMPARE(bar.rg_Position, 1);
        QCOMPARE(reports.positions, QList<int>({1, 6, 1}));
    }

    // The press stores the cursor, and each poll turns the distance moved since then into
    // positions. The source works in its own coordinates, so the starting value of 300 need not
    // match the press at 60.
    void draggedThumbFollowsTheCursor()
    {
        Host host;
        Bar bar;
        Reports reports(bar);
        host.place(bar, 200, 16, 0, 10);
        // Captured by reference below, so changing it moves the cursor that the next poll reads.
        QPoint cursor(300, 50);
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        int dragEnded = 0;
        bar.rg_DragEnded.bind([&](Bar*, qint64) { ++dragEnded; });
        press(bar, QPoint(60, 8));
        QCOMPARE(bar.rg_HotPart, 3);
        QCOMPARE(bar.rg_Dragging, 1);
        QCOMPARE(bar.rg_PressCursor, 300);
        cursor.rx() += 20;  // ceil(20 / 5.56) = 4 positions
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 5);
        QCOMPARE(bar.rg_DragPosition, 5);
        // The poll remembers the cursor and position it handled: 300 + 20, and 1 + 4 = 5.
        QCOMPARE(bar.rg_LastCursor, 320);
        QCOMPARE(pixelAt(bar, bar.rg_ThumbStart, 8), HotOutline);
        cursor.rx() += 1000;  // clamped to the maximum
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 10);
        // Far left of the press point, so the position is limited to 1 at the other end.
        cursor.rx() = 0;
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 1);
        QCOMPARE(dragEnded, 0);
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
        // The poll after the release ends the drag, fires the event once and draws the thumb at
        // rest; the position stays as it was.
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(dragEnded, 1);
        QCOMPARE(bar.rg_Dragging, 0);
        QCOMPARE(pixelAt(bar, bar.rg_ThumbStart, 8), Outline);
        QCOMPARE(reports.positions, QList<int>({1, 5, 10, 1}));
    }

    void verticalBarFollowsTheVerticalCursor()
    {
        Host host;
        Bar bar;
        host.place(bar, 16, 200, 1, 10);
        QPoint cursor(50, 300);
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        press(bar, QPoint(8, 60));
        // The 20 pixels downwards give 4 positions, from 1 to 5, as in the horizontal test. Had
        // the 500 sideways counted, the position would be 10.
        cursor += QPoint(500, 20);  // sideways movement does not count
        QVERIFY(bar.fireTimerForTesting(Bar::PollTimer));
        QCOMPARE(bar.rg_Position, 5);
        // Pixel 195 is in the lower arrow box, and the default step of 1 leads from 5 to 6.
        press(bar, QPoint(8, 195));
        QCOMPARE(bar.rg_Position, 6);
    }

    // A right press on an arrow goes straight to that end, and the arrow stays hot until the
    // release event; a press on the middle changes nothing and reports nothing.
    void rightPressJumpsToAnEnd()
    {
        Host host;
        Bar bar;
        Reports reports(bar);
        host.place(bar, 200, 16, 0, 40);
        press(bar, QPoint(190, 8), Qt::RightButton);
        QCOMPARE(bar.rg_Position, 40);
        QCOMPARE(bar.rg_HotPart, 2);
        QCOMPARE(pixelAt(bar, 199, 8), HotOutline);
        release(bar, QPoint(190, 8), Qt::RightButton);
        QCOMPARE(bar.rg_HotPart, 0);
        QCOMPARE(pixelAt(bar, 199, 8), Outline);
        press(bar, QPoint(100, 8), Qt::RightButton);  // elsewhere: nothing moves
        QCOMPARE(bar.rg_Position, 40);
        press(bar, QPoint(2, 8), Qt::RightButton);
        QCOMPARE(bar.rg_Position, 1);
        QCOMPARE(reports.positions, QList<int>({1, 40, 1}));
    }

    // One notch is 120 units. Rolling up two notches lowers the position from 10 to 8, and one
    // notch down raises it to 9.
    void wheelMovesAgainstItsDirection()
    {
        Host host;
        Bar bar;
        host.place(bar, 200, 16, 0, 40);
        bar.rg_SetPosition(10);
        QWheelEvent up(QPointF(50, 8), QPointF(60, 18), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        // Delivered directly rather than posted, so the position can be checked as soon as the
        // call returns.
        QApplication::sendEvent(&bar, &up);
        QCOMPARE(bar.rg_Position, 8);
        QWheelEvent down(QPointF(50, 8), QPointF(60, 18), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &down);
        QCOMPARE(bar.rg_Position, 9);
    }

    // The release is reported with its coordinates even without a press before it.
    void leftReleaseIsReported()
    {
        Host host;
        Bar bar;
        host.place(bar, 200, 16, 0, 40);
        QList<int> seen;
        bar.rg_LeftReleased.bind([&](Bar*, qint64, qint32 x, qint32 y, qint32) { seen << x << y; });
        release(bar, QPoint(77, 5));
        QCOMPARE(seen, QList<int>({77, 5}));
    }

    void identicalRequestsDuringADrainAreDrawnOnce()
    {
        Host host;
        Bar bar;
        host.place(bar, 200, 16, 0, 40);
        bool requestMore = true;
        // Bound after creation, so the first report does not reach it. It then runs in the middle
        // of drawing position 7, where new requests are queued instead of drawn inside the current
        // one.
        bar.rg_PositionChanged.bind([&](Bar* b, qint64, qint32) {
            if (!requestMore)
                return;
            b->rg_Redraw(3, 1, 0);
            b->rg_Redraw(3, 1, 0);
            b->rg_Redraw(0, 0, 0);
            QCOMPARE(b->pendingRequests(), 4);  // the one being drawn and three new ones
        });
        const int before = bar.drawCount();
        bar.rg_SetPosition(7);
        // The two equal requests merge into one drawing, and the queue is empty before
        // rg_SetPosition() returns. Drawing them does not change the position, so the handler is
        // not called again.
        QCOMPARE(bar.drawCount(), before + 3);  // the position, (3, pressed) once, (0, 0)
        QCOMPARE(bar.pendingRequests(), 0);
        requestMore = false;
        // While this is 0, neither a new position nor an immediate redraw draws or queues
        // anything, but the position itself is still stored.
        bar.rg_AutoRedraw = 0;
        bar.rg_SetPosition(9);
        bar.rg_Redraw(0, 0, 1);
        QCOMPARE(bar.drawCount(), before + 3);
        QCOMPARE(bar.pendingRequests(), 0);
        bar.rg_AutoRedraw = 1;
        bar.rg_Redraw(0, 0, 1);
        QCOMPARE(bar.rg_Position, 9);
    }

    // Calls from a worker store their values and queue a request; drawing and reporting wait until
    // the GUI thread handles its events.
    void workerRequestsAreDrawnOnTheGuiThread()
    {
        Host host;
        Bar bar;
        Reports reports(bar);
        host.place(bar, 16, 200, 1, 10);
        const int before = bar.drawCount();
        std::thread worker([&] {
            bar.rg_SetMaxPosition(5000);
            bar.rg_SetItemCount(6000);
            for (int i = 1; i <= 2000; ++i)
                bar.rg_SetPosition(i);
            bar.rg_Redraw(0, 0, 1);  // immediate from a worker: queued as well
        });
        worker.join();
        // The GUI thread has been blocked in join() and has handled no events, so nothing can have
        // been drawn yet.
        QCOMPARE(bar.drawCount(), before);
        QVERIFY(bar.pendingRequests() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(bar.pendingRequests(), 0);
        QCOMPARE(bar.drawCount(), before + 1);  // all the requests were identical
        QVERIFY(!reports.offGuiThread);
        // The drawing uses the values current at that time, so the 1999 positions in between are
        // never reported.
        QCOMPARE(reports.positions, QList<int>({1, 2000}));
        // With 6000 items and 5000 positions the visible share is 1000 items: 166 / 6000 * 1000 =
        // 27.67, cut to 27.
        QCOMPARE(bar.rg_ThumbLength, int(166.0 / 6000 * 1000));

        // Several workers at once, while the GUI thread draws.
        std::vector<std::thread> workers;
        // The number t is captured by value, as the loop variable changes while the threads run;
        // the bar is shared by reference.
        for (int t = 0; t < 3; ++t)
            workers.emplace_back([&bar, t] {
                for (int i = 0; i < 300; ++i) {
                    // Gives values from 1 to 2096, below the maximum of 5000, so no position is
                    // clamped.
                    bar.rg_SetPosition(1 + (i * 7 + t) % 4000);
                    bar.rg_Redraw(t, i % 2, 0);
                }
            });
        // Draws while the workers are still adding requests, so that queueing and drawing can
        // overlap.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        for (auto& w : workers)
            w.join();
        // Handles what was queued after the last round above. With the workers joined, nothing can
        // be added behind it, so the queue must end up empty and the last report must equal the
        // stored position.
        QCoreApplication::processEvents();
        QCOMPARE(bar.pendingRequests(), 0);
        QVERIFY(!reports.offGuiThread);
        QCOMPARE(bar.rg_ReportedPosition, bar.rg_Position);
    }
};

QTEST_MAIN(TestScrollBar)
#include "tst_scroll_bar.moc"
