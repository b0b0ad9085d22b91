/*
 * Turns mouse, wheel and owner calls into a 1-based position and paints the bar from it. Setters
 * and input handlers store a position, often still out of range, and ask rg_Redraw for a picture;
 * the request goes through a queue to drawNow, which computes the thumb, clamps the position and
 * fires rg_PositionChanged. Mouse handling then relies on the thumb geometry left by the last
 * drawing. The position and the queue have a lock each; the two are never held together, nor while
 * an event fires.
 */
#include "controls/scroll_bar.h"

#include "platform/clock.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

namespace {

constexpr qint32 Background = 0xECECEC;
constexpr qint32 Fill = 0xEEF5FF;
constexpr qint32 HotOutline = 0x8050FF;
constexpr qint32 Outline = 0xB99D7F;

// A redraw request: hot part and pressed flag, 32-bit little-endian each.
QByteArray makeRequest(qint32 hotPart, qint32 pressed)
{
    // Hot part 3, pressed, becomes the bytes 03 00 00 00 01 00 00 00. Equal requests give equal
    // arrays, which is what the drain compares to drop duplicates.
    QByteArray r(8, '\0');
    qToLittleEndian<qint32>(hotPart, r.data());
    qToLittleEndian<qint32>(pressed, r.data() + 4);
    return r;
}

}  // namespace

rg_VelmoraGunDongTiao1::rg_VelmoraGunDongTiao1(QWidget* parent) : plat::ui::Control(parent)
{
    setTipText(QStringLiteral("单击空白处可以定位该位置，右击方框可以定位到开头或末尾"));
}

rg_VelmoraGunDongTiao1::~rg_VelmoraGunDongTiao1() { detachEvents(); }

bool rg_VelmoraGunDongTiao1::onGuiThread() const { return QThread::currentThread() == thread(); }

// Reads rg_MaxPosition without locking, so the caller must hold m_positionLock; std::mutex can't
// be taken twice by one thread.
qint32 rg_VelmoraGunDongTiao1::clampedPosition(qint32 position) const
{
    // std::clamp needs a lower bound no greater than the upper one. A maximum of 0 or less
    // therefore counts as 1, which leaves 1 as the sole position.
    return std::clamp(position, 1, std::max(1, rg_MaxPosition));
}

// --- position, maximum, item count -----------------------------------------------------------

void rg_VelmoraGunDongTiao1::rg_SetPosition(qint32 position)
{
    {
        std::lock_guard lock(m_positionLock);
        // Stored as given. drawNow brings it into range, so a read before that drawing can see a
        // value outside 1 to the maximum.
        rg_Position = position;
    }
    rg_Redraw(PartNone, 0, 0);
}

void rg_VelmoraGunDongTiao1::rg_SetItemCount(qint32 count)
{
    {
        std::lock_guard lock(m_positionLock);
        if (count == rg_ItemCount)
            return;
        rg_ItemCount = count;
    }
    rg_Redraw(PartNone, 0, 0);
}

void rg_VelmoraGunDongTiao1::rg_SetMaxPosition(qint32 maximum)
{
    {
        std::lock_guard lock(m_positionLock);
        if (maximum == rg_MaxPosition)
            return;
        rg_MaxPosition = maximum;
    }
    rg_Redraw(PartNone, 0, 0);
}

void rg_VelmoraGunDongTiao1::rg_UpdateMetrics()
{
    // The length runs along the bar, the thickness across it; the thickness is also the side of
    // the square arrow boxes. A change of rg_Orientation reaches these two only when this runs
    // again.
    if (rg_Orientation == 0) {
        rg_Length = width();
        rg_Thickness = height();
    } else {
        rg_Length = height();
        rg_Thickness = width();
    }
}

// --- redraw requests ----------------------------------------------------------------------

void rg_VelmoraGunDongTiao1::rg_Redraw(qint32 hotPart, qint32 pressed, qint32 immediate)
{
    // The request is dropped, not kept for later: after switching rg_AutoRedraw back on, a new one
    // has to be made.
    if (rg_AutoRedraw.load() == 0)
        return;
    const bool gui = onGuiThread();
    // An immediate drawing bypasses the queue, even when a drain further up the stack is in the
    // middle of its loop.
    if (immediate && gui) {
        drawNow(hotPart, pressed != 0);
        return;
    }
    // Let what is waiting run first (input, timers), as a pump point of a long loop would.
    if (gui)
        plat::pumpIfDue();
    // Decided under the queue lock but acted on after it is released, because draining and posting
    // take that lock again.
    bool drainHere = false, post = false;
    {
        std::lock_guard lock(m_queueLock);
        m_queue.append(makeRequest(hotPart, pressed));
        if (gui) {
            drainHere = !m_draining;
        } else if (!m_draining && !m_drainPosted) {
            // At most one posted drain is outstanding. If a drain is running, none is needed: its
            // loop looks at the queue again, under the lock, before it stops.
            m_drainPosted = true;
            post = true;
        }
    }
    if (drainHere)
        rg_DrainRedrawQueue();
    else if (post)
        postDrain();
}

void rg_VelmoraGunDongTiao1::postDrain()
{
    plat::ui::runOnThreadOf(this, [this] {
        {
            // Cleared before draining, so a request that comes later posts again. At worst that
            // extra drain finds an empty queue; cleared afterwards, a request could be left with
            // nobody to draw it.
            std::lock_guard lock(m_queueLock);
            m_drainPosted = false;
        }
        rg_DrainRedrawQueue();
    });
}

void rg_VelmoraGunDongTiao1::rg_DrainRedrawQueue()
{
    if (!onGuiThread()) {
        bool post = false;
        {
            std::lock_guard lock(m_queueLock);
            if (!m_draining && !m_drainPosted && !m_queue.isEmpty()) {
                m_drainPosted = true;
                post = true;
            }
        }
        if (post)
            postDrain();
        return;
    }
    {
        std::lock_guard lock(m_queueLock);
        if (m_draining)
            return;  // a drain further up this thread's stack draws what is queued
        // A flag rather than a held lock guards the loop, since drawing and its event handlers
        // must be free to queue more requests.
        m_draining = true;
    }
    for (;;) {
        QByteArray request;
        {
            std::lock_guard lock(m_queueLock);
            // The empty test and the clearing of m_draining share one lock. A worker's request
            // either comes before the test and is drawn, or comes after it, finds the flag down
            // and posts a drain.
            if (m_queue.isEmpty()) {
                m_draining = false;
                return;
            }
            // The head stays queued while it is drawn, so pendingRequests counts it too. Later
            // copies of it go: A B A becomes A B. The scan runs backwards so that a removal
            // doesn't shift entries still to be checked, and stops at 1 to keep the head.
            request = m_queue.first();
            for (qsizetype i = m_queue.size() - 1; i >= 1; --i) {
                if (m_queue[i] == request)
                    m_queue.removeAt(i);
            }
        }
        // Drawn without the queue lock: requests made meanwhile (by the event handlers too)
        // join the queue and are drawn by this loop.
        drawNow(qFromLittleEndian<qint32>(request.constData()),
                qFromLittleEndian<qint32>(request.constData() + 4) != 0);
        {
            std::lock_guard lock(m_queueLock);
            if (!m_queue.isEmpty())  // rg_Destroy from a handler may have emptied it
                m_queue.removeFirst();
        }
    }
}

int rg_VelmoraGunDongTiao1::pendingRequests()
{
    std::lock_guard lock(m_queueLock);
    return int(m_queue.size());
}

// --- drawing -------------------------------------------------------------------------------

void rg_VelmoraGunDongTiao1::boxAlong(int a0, int c0, int a1, int c1)
{
    if (rg_Orientation == 0)
        canvas().rectangle(a0, c0, a1, c1);
    else
        canvas().rectangle(c0, a0, c1, a1);
}

void rg_VelmoraGunDongTiao1::lineAcross(int a, int c0, int c1)
{
    if (rg_Orientation == 0)
        canvas().line(a, c0, a, c1);
    else
        canvas().line(c0, a, c1, a);
}

void rg_VelmoraGunDongTiao1::drawNow(qint32 hot, bool pressed)
{
    // Tested again here because redrawing may have been switched off after the request was queued.
    if (rg_AutoRedraw.load() == 0 || !hasWindow())
        return;
    ++m_drawCount;
    const int T = rg_Thickness, L = rg_Length;
    qint32 M, N;
    {
        // Both values are copied in one go, so a worker changing them halfway can't give the thumb
        // length and the step different inputs.
        std::lock_guard lock(m_positionLock);
        M = rg_MaxPosition;
        N = rg_ItemCount;
    }
    plat::ui::Canvas& c = canvas();
    c.clearClip();
    c.clear(Background);
    c.setBrush(Fill);

    for (int i = PartFirstArrow; i <= PartSecondArrow; ++i) {
        const int at = i == PartFirstArrow ? 0 : L - T;
        c.setPen(hot == i ? HotOutline : Outline);
        boxAlong(at, 0, at + T, T);
        const auto inset = [&](int d) { boxAlong(at + d, d, at + T - d, T - d); };
        // Pressed shows three nested boxes, otherwise one. With T = 16 the insets are 2, 4 and 6
        // when pressed, and 3 when not.
        if (hot == i && pressed) {
            inset(T / 8);
            inset(T / 4);
            inset(int(T / 2.66));
        } else {
            inset(int(T / 5.33));
        }
    }

    // What is left between the arrow boxes, less a pixel at each end: L = 234 and T = 16 give K =
    // 200.
    const int K = L - 2 * T - 2;  // the track
    int thumb;
    // With more items than positions the thumb takes the share (N - M) / N of the track: K = 200,
    // N = 40, M = 21 give 5 * 19 = 95. Otherwise each position takes a fixed number of pixels off
    // the track: M = 20 at 5 pixels and scale 1 leaves 100.
    if (N > M && N > 0)
        thumb = int(std::trunc(double(K) / N * (N - M)));
    else
        thumb = K - M * int(std::trunc(rg_PositionPixels * plat::ui::scaleFactor()));
    // The fixed-pixel formula goes negative for a large maximum (200 - 100 * 5), so the thumb is
    // kept at least as long as the bar is thick.
    if (thumb < T)
        thumb = T;
    rg_ThumbLength = thumb;
    // With a single position, or a thumb that fills the track, the thumb cannot travel: no
    // pixels per position (and nothing divides by them later).
    rg_StepPixels = M > 1 && K > thumb ? double(K - thumb) / (M - 1) : 0.0;

    qint32 position;
    {
        std::lock_guard lock(m_positionLock);
        // The clamped value is written back, so steps past an end don't pile up: an arrow press at
        // position 1 stores 0, and the drawing makes it 1 again.
        rg_Position = std::clamp(rg_Position, 1, std::max(1, M));
        position = rg_Position;
    }
    // Position 1 starts just after the first arrow box, at T + 1. With K = 200, a thumb of 95 and
    // M = 21 the step is 105 / 20 = 5.25, so position 11 lies at 53 + 17 = 70.
    rg_ThumbStart = int(std::lround((position - 1) * rg_StepPixels)) + T + 1;
    const qint32 thumbOutline = hot == PartThumb ? HotOutline : Outline;
    c.setPen(thumbOutline);
    if (rg_Orientation == 0)
        c.roundRect(rg_ThumbStart, 0, rg_ThumbStart + thumb, T, 5, 5);
    else
        c.roundRect(0, rg_ThumbStart, T, rg_ThumbStart + thumb, 5, 5);
    const int middle = rg_ThumbStart + thumb / 2;
    if (thumb > 10) {
        for (int d : {-4, -2, 0, 2, 4})
            lineAcross(middle + d, 0, T);
    } else {
        lineAcross(middle - 1, 0, T);
        lineAcross(middle, 0, T);
    }
    present();

    // Reported after the picture is presented, and marked as reported before firing, so a handler
    // that redraws at once doesn't get the same position again. The field starts at 0, outside the
    // valid range, so the first drawing reports too.
    if (position != rg_ReportedPosition) {
        rg_ReportedPosition = position;
        rg_PositionChanged.fire(this, rg_PositionChanged.extra(), position);
    }
}

// --- notifications and input ---------------------------------------------------------------

void rg_VelmoraGunDongTiao1::onResized(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    rg_UpdateMetrics();
    rg_Redraw(PartNone, 0, 0);
}

int rg_VelmoraGunDongTiao1::cursorAlong() const
{
    // Only differences between two readings are used, so the point needs no mapping to the bar's
    // own coordinates.
    const QPoint p = plat::ui::cursorPos();
    return rg_Orientation == 0 ? p.x() : p.y();
}

void rg_VelmoraGunDongTiao1::onLButtonDown(int x, int y, int keys)
{
    const int a = rg_Orientation == 0 ? x : y;
    const int T = rg_Thickness, L = rg_Length;
    if (a < T || a > L - T) {
        const bool first = a < T;
        rg_HotPart = first ? PartFirstArrow : PartSecondArrow;
        {
            std::lock_guard lock(m_positionLock);
            // May step outside the range; the drawing requested below clamps it.
            rg_Position += first ? -rg_Step : rg_Step;
        }
        rg_Redraw(rg_HotPart, 1, 0);
    } else if (a >= rg_ThumbStart && a <= rg_ThumbStart + rg_ThumbLength) {
        // Pressing the thumb moves nothing yet. The poll timer started below does the following.
        rg_HotPart = PartThumb;
        rg_Dragging = 1;
    } else {
        rg_HotPart = PartNone;
        if (rg_StepPixels > 0) {
            // A click before the thumb aims its start at the cursor, a click after it aims its end
            // there, hence the thumb length taken off. With T = 16, a thumb of 95 and a step of
            // 5.25, a click at 150 gives o = 38 and position 8, where the thumb spans 54 to 149.
            const int o = a < rg_ThumbStart ? a - T - 1 : a - T - rg_ThumbLength - 1;
            std::lock_guard lock(m_positionLock);
            rg_Position = int(std::ceil(o / rg_StepPixels));
        }
        rg_Redraw(PartNone, 0, 0);
        rg_TrackClicked.fire(this, rg_TrackClicked.extra(), x, y, keys);
        // A track click neither drags nor starts the poll timer.
        return;
    }
    // The cursor and position at the press stay fixed for the whole drag. Each poll computes from
    // them, so rounding errors don't add up.
    rg_PressCursor = cursorAlong();
    {
        std::lock_guard lock(m_positionLock);
        rg_PressPosition = rg_Position;
    }
    rg_ButtonDown = 1;
    setTimer(PollTimer, PollInterval);
    rg_TrackClicked.fire(this, rg_TrackClicked.extra(), x, y, keys);
}

void rg_VelmoraGunDongTiao1::onTimer(int id)
{
    if (id != PollTimer)
        return;
    // The end of a press is found here, by polling the key; onLButtonUp merely passes its event
    // on.
    if (!plat::ui::isKeyHeld(plat::ui::VkLButton)) {
        clearTimer(PollTimer);
        rg_ButtonDown = 0;
        if (rg_Dragging) {
            rg_Dragging = 0;
            rg_DragEnded.fire(this, rg_DragEnded.extra());
        }
        rg_HotPart = PartNone;
        rg_Redraw(PartNone, 0, 0);
        return;
    }
    // A held arrow does not repeat: only a dragged thumb follows the cursor.
    if (!rg_ButtonDown || rg_HotPart != PartThumb)
        return;
    rg_LastCursor = cursorAlong();
    if (rg_StepPixels <= 0)
        return;
    const int d = rg_LastCursor - rg_PressCursor;
    // Rounded up, so the slightest movement counts as one position: with a step of 5.25, 11 pixels
    // to the right of a press at position 5 make 3 steps, giving 8.
    const int steps = int(std::ceil(std::abs(d) / rg_StepPixels));
    bool changed = false;
    {
        std::lock_guard lock(m_positionLock);
        rg_DragPosition = clampedPosition(d > 0 ? rg_PressPosition + steps : rg_PressPosition - steps);
        if (rg_DragPosition != rg_Position) {
            rg_Position = rg_DragPosition;
            changed = true;
        }
    }
    if (changed)
        rg_Redraw(PartThumb, 1, 0);
}

void rg_VelmoraGunDongTiao1::onLButtonUp(int x, int y, int keys)
{
    rg_LeftReleased.fire(this, rg_LeftReleased.extra(), x, y, keys);
}

void rg_VelmoraGunDongTiao1::onRButtonDown(int x, int y, int)
{
    // A right click on an arrow box jumps to that end of the range. Elsewhere it leaves the
    // position and the hot part as they were.
    const int a = rg_Orientation == 0 ? x : y;
    if (a < rg_Thickness) {
        rg_HotPart = PartFirstArrow;
        std::lock_guard lock(m_positionLock);
        rg_Position = 1;
    } else if (a > rg_Length - rg_Thickness) {
        rg_HotPart = PartSecondArrow;
        std::lock_guard lock(m_positionLock);
        rg_Position = rg_MaxPosition;
    }
    rg_Redraw(rg_HotPart, 1, 0);
}

void rg_VelmoraGunDongTiao1::onRButtonUp(int, int, int)
{
    rg_HotPart = PartNone;
    rg_Redraw(PartNone, 0, 0);
}

bool rg_VelmoraGunDongTiao1::onMouseWheel(int notches, int, int, int)
{
    {
        std::lock_guard lock(m_positionLock);
        // A positive notch count moves towards position 1.
        rg_Position -= notches;
    }
    rg_Redraw(PartNone, 0, 0);
    return true;
}

// --- copy, destroy -----------------------------------------------------------------------------

void rg_VelmoraGunDongTiao1::rg_CopyFrom(const rg_VelmoraGunDongTiao1& o)
{
    // Also protects the locking below, which must not be given the same mutex twice.
    if (&o == this)
        return;
    rg_Step = o.rg_Step;
    rg_Orientation = o.rg_Orientation;
    // With the reported position copied too, the next drawing fires rg_PositionChanged only if the
    // position differs from what the source last reported. Handlers and queued requests are not
    // copied.
    rg_ReportedPosition = o.rg_ReportedPosition;
    rg_DragPosition = o.rg_DragPosition;
    rg_StepPixels = o.rg_StepPixels;
    rg_ButtonDown = o.rg_ButtonDown;
    rg_PressCursor = o.rg_PressCursor;
    rg_PressPosition = o.rg_PressPosition;
    rg_ThumbLength = o.rg_ThumbLength;
    rg_ThumbStart = o.rg_ThumbStart;
    rg_HotPart = o.rg_HotPart;
    rg_Thickness = o.rg_Thickness;
    rg_Length = o.rg_Length;
    rg_LastCursor = o.rg_LastCursor;
    rg_Dragging = o.rg_Dragging;
    rg_PositionPixels = o.rg_PositionPixels;
    rg_AutoRedraw.store(o.rg_AutoRedraw.load());
    auto& source = const_cast<rg_VelmoraGunDongTiao1&>(o);
    // scoped_lock takes both locks without deadlock, even if two bars are being copied into each
    // other at the same moment.
    std::scoped_lock lock(m_positionLock, source.m_positionLock);
    rg_MaxPosition = o.rg_MaxPosition;
    rg_Position = o.rg_Position;
    rg_ItemCount = o.rg_ItemCount;
}

void rg_VelmoraGunDongTiao1::rg_Destroy()
{
    rg_PositionChanged.unbind();
    rg_TrackClicked.unbind();
    rg_LeftReleased.unbind();
    rg_DragEnded.unbind();
    {
        std::lock_guard lock(m_queueLock);
        // A drain that is still running copes with this: it checks for an empty queue before
        // removing its head, then ends.
        m_queue.clear();
    }
    destroyWindow();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
