// The control base: drawing helpers by pixel probes, colour codes, notifications, geometry,
// input translation, timers, input-state sources and tooltips.
#include "platform/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/control.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

using namespace plat::ui;

namespace {

// Colour codes carry red in the lowest byte, while a QRgb carries blue there, so pictures built in
// the tests are filled through toQRgb() and not with these values directly.
constexpr qint32 White = 0x00FFFFFF;
constexpr qint32 Grey = 0x00C0C0C0;
constexpr qint32 Blue = 0x00FF0000;  // 0x00BBGGRR
constexpr qint32 Red = 0x000000FF;

// Records what the base hands to a control.
class Probe : public Control {
public:
    using Control::Control;
    // Entries stand in call order. Creating the window already logs, so most tests clear the list
    // after createWindow() and then compare it whole, which also catches extra or doubled calls.
    QStringList log;
    // When false, a double click goes to the base handler, which turns it into another
    // onLButtonDown().
    bool handleDoubleClicks = false;
    // Returned by onMouseWheel(); false hands the wheel on to the parent control.
    bool consumeWheel = true;
    // Returned by onKeyDown(); false means the control declines the key, as for a Tab it leaves to
    // its window.
    bool consumeKeys = true;
    // Handed out by backgroundColor(), from which a child control takes its parent background.
    qint32 background = ButtonFaceColor;
    plat::Event<void(int)> ticked;

    qint32 backgroundColor() const override { return background; }

protected:
    void onCreate() override { log << QStringLiteral("create"); }
    void onCreated() override { log << QStringLiteral("created"); }
    void onShown() override { log << QStringLiteral("shown"); }
    void onHidden() override { log << QStringLiteral("hidden"); }
    void onResized(int w, int h) override { log << QStringLiteral("resized %1x%2").arg(w).arg(h); }
    void onTimer(int id) override
    {
        // Logged before the event fires, so the entry is there whether or not a receiver is bound.
        log << QStringLiteral("timer %1").arg(id);
        ticked.fire(id);
    }
    void onMouseMove(int x, int y, int keys) override
    {
        log << QStringLiteral("move %1,%2 %3").arg(x).arg(y).arg(keys);
    }
    void onLButtonDown(int x, int y, int keys) override
    {
        log << QStringLiteral("down %1,%2 %3").arg(x).arg(y).arg(keys);
    }
    // The position is dropped, so a release with no button or modifier left logs just "up 0".
    void onLButtonUp(int, int, int keys) override { log << QStringLiteral("up %1").arg(keys); }
    void onLButtonDblClk(int x, int y, int keys) override
    {
        if (handleDoubleClicks)
            log << QStringLiteral("dblclk");
        else
            Control::onLButtonDblClk(x, y, keys);
    }
    bool onMouseWheel(int notches, int keys, int, int) override
    {
        log << QStringLiteral("wheel %1 %2").arg(notches).arg(keys);
        return consumeWheel;
    }
    bool onKeyDown(int vk, int modifiers) override
    {
        // Both numbers are logged in hex without a prefix: Tab (9) with Ctrl (0x2000) gives "key 9
        // 2000".
        log << QStringLiteral("key %1 %2").arg(vk, 0, 16).arg(modifiers, 0, 16);
        return consumeKeys;
    }
    bool onKeyUp(int vk, int) override
    {
        log << QStringLiteral("keyup %1").arg(vk, 0, 16);
        return true;
    }
    bool onChar(const QString& text) override
    {
        log << QStringLiteral("char ") + text;
        return true;
    }
};

// `held` is the button state after the event, as Qt defines it: a press includes its own button
// and a release leaves it out. The position serves as both local and global, as the tests look
// only at local coordinates.
QMouseEvent mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return QMouseEvent(type, QPointF(pos), QPointF(pos), button, held, mods);
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// fills a table. The drawing tests paint on a Canvas in memory and read single pixels back. The
// control tests create a Probe, send it events directly and compare its log; sendEvent() returns
// after delivery, so no event loop has to run. Only the tests that need a window on screen wait
// for one.
class TestControlBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test and every data row, also when a failed check has left
    // the test early. The overrides live outside the test object, so a scale or held key left set
    // would change the results of later tests.
    void cleanup()
    {
        setScaleFactorForTesting(0);
        clearHeldKeysForTesting();
        setCursorSourceForTesting(nullptr);
    }

    // --- drawing helpers -----------------------------------------------------------------
    void rectangleCoversLeftTopInclusiveRightBottomExclusive()
    {
        // The canvas is larger than the rectangle on the right and below, so that the first pixels
        // outside it can be probed.
        Canvas c(110, 40, White);
        c.setPen(Grey);
        c.setBrush(Blue);
        c.rectangle(0, 0, 102, 30);
        // One point in the middle of each side: a right edge of 102 puts the outline in column
        // 101, a bottom of 30 in row 29.
        for (QPoint p : {QPoint(0, 15), QPoint(101, 15), QPoint(50, 0), QPoint(50, 29)})
            QCOMPARE(c.pixel(p.x(), p.y()), Grey);
        QCOMPARE(c.pixel(50, 15), Blue);
        QCOMPARE(c.pixel(1, 1), Blue);
        QCOMPARE(c.pixel(102, 15), White);
        QCOMPARE(c.pixel(50, 30), White);

        // A wide pen stays inside the rectangle; a hollow brush leaves the inside alone.
        Canvas w(20, 20, White);
        // The rectangle covers columns 2 to 11. A pen of 3 drawn inwards takes 2 to 4 and 9 to 11,
        // so column 5 is the first hollow one, and 1 and 12 lie just outside.
        w.setPen(Red, 3);
        w.setBrush(NoColor);
        w.rectangle(2, 2, 12, 12);
        QCOMPARE(w.pixel(2, 5), Red);
        QCOMPARE(w.pixel(4, 5), Red);
        QCOMPARE(w.pixel(5, 5), White);
        QCOMPARE(w.pixel(11, 5), Red);
        QCOMPARE(w.pixel(12, 5), White);
        QCOMPARE(w.pixel(1, 5), White);
    }

    void fillLeavesRightAndBottomEdgeUntouched()
    {
        Canvas c(60, 40, White);
        // Right and bottom are exclusive here too: 51 and 29 make (50, 28) the last pixel filled.
        c.fillRect(1, 1, 51, 29, Blue);
        QCOMPARE(c.pixel(1, 1), Blue);
        QCOMPARE(c.pixel(50, 28), Blue);
        QCOMPARE(c.pixel(51, 10), White);
        QCOMPARE(c.pixel(10, 29), White);
        QCOMPARE(c.pixel(0, 0), White);
        // Empty and inverted rectangles draw nothing.
        c.fillRect(30, 30, 30, 35, Red);
        // The right edge 35 lies left of 40. Were the edges swapped into order, columns 35 to 39
        // would be filled and the probe at (36, 31) would be red.
        c.fillRect(40, 30, 35, 35, Red);
        QCOMPARE(c.pixel(30, 31), White);
        QCOMPARE(c.pixel(36, 31), White);
    }

    // lastDrawn is one step before `to` in the direction of travel, so the line going left from 10
    // to 2 ends at 3, not at 1.
    void lineLeavesOutItsEndPoint_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("lastDrawn");
        QTest::newRow("right") << QPoint(2, 5) << QPoint(10, 5) << QPoint(9, 5);
        QTest::newRow("left") << QPoint(10, 5) << QPoint(2, 5) << QPoint(3, 5);
        QTest::newRow("down") << QPoint(4, 1) << QPoint(4, 9) << QPoint(4, 8);
        QTest::newRow("diagonal") << QPoint(1, 1) << QPoint(8, 8) << QPoint(7, 7);
    }
    void lineLeavesOutItsEndPoint()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, lastDrawn);
        Canvas c(12, 12, White);
        c.setPen(Red);
        c.line(from.x(), from.y(), to.x(), to.y());
        QCOMPARE(c.pixel(from.x(), from.y()), Red);
        QCOMPARE(c.pixel(lastDrawn.x(), lastDrawn.y()), Red);
        // The end point stays blank in every direction, which lets joined segments meet without
        // drawing the shared point twice.
        QCOMPARE(c.pixel(to.x(), to.y()), White);

        // moveTo/lineTo continue from the end point, which the next segment draws.
        Canvas m(12, 12, White);
        m.setPen(Red);
        m.moveTo(1, 1);
        m.lineTo(5, 1);
        m.lineTo(5, 5);
        QCOMPARE(m.pixel(5, 1), Red);
        QCOMPARE(m.pixel(5, 4), Red);
        // Only the last point of a chain stays undrawn, as no further segment starts there.
        QCOMPARE(m.pixel(5, 5), White);
    }

    // A line that starts and ends outside the image and the clip draws only the points inside both;
    // a dotted one every other point, counted from its start.
    void lineIsCutToTheClipAndTheImage()
    {
        Canvas c(12, 12, White);
        // The clip's right edge is exclusive as well: columns 3 to 7 may be drawn.
        c.setClip(3, 0, 8, 12);
        c.setPen(Red);
        c.line(-5, 5, 20, 5);
        // The vertical line runs from row -7 to row 30, so all 12 rows of the image must show it,
        // the first and the last included.
        c.line(5, -7, 5, 30);
        QCOMPARE(c.pixel(2, 5), White);
        QCOMPARE(c.pixel(3, 5), Red);
        QCOMPARE(c.pixel(7, 5), Red);
        QCOMPARE(c.pixel(8, 5), White);
        QCOMPARE(c.pixel(5, 0), Red);
        QCOMPARE(c.pixel(5, 11), Red);
        c.clearClip();
        c.setPen(Red, 1, PenStyle::Dotted);
        c.line(-3, 9, 12, 9);  // points -3, -1, 1, 3 ... are drawn
        // The start at -3 makes the odd columns red. If the dots were counted from the image edge
        // instead, columns 0 and 2 would be red and 1 blank.
        QCOMPARE(c.pixel(0, 9), White);
        QCOMPARE(c.pixel(1, 9), Red);
        QCOMPARE(c.pixel(2, 9), White);
        QCOMPARE(c.pixel(11, 9), Red);
    }

    void textIsPlacedByItsTopLeftOnTransparentOrOpaqueBackground()
    {
        Canvas c(200, 60, White);
        c.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        c.setTextColor(0);
        // Blanks at both ends keep the probed corners free of ink.
        const QString text = QStringLiteral(" 字样Ag ");
        const QSize extent = c.textExtent(text);
        // The corner probes below mean something only if the text has a real extent; a font that
        // measures to nothing stops the test here.
        QVERIFY(extent.width() > 10 && extent.height() > 8);

        c.setBackgroundMode(BackgroundMode::Opaque);
        c.setBackgroundColor(Blue);
        c.textOut(20, 10, text);
        // The whole cell is filled, from the top-left corner given, and nothing outside it.
        QCOMPARE(c.pixel(20, 10), Blue);
        // The cell starts at 20 and is extent.width() wide, so its last column is 20 + width - 1
        // and the next one must still be white. Rows work the same way from 10.
        QCOMPARE(c.pixel(20 + extent.width() - 1, 10 + extent.height() - 1), Blue);
        QCOMPARE(c.pixel(19, 10), White);
        QCOMPARE(c.pixel(20, 9), White);
        QCOMPARE(c.pixel(20 + extent.width(), 10), White);
        QCOMPARE(c.pixel(20, 10 + extent.height()), White);

        Canvas t(200, 60, White);
        t.setFont(c.font());
        t.setTextColor(Red);
        t.textOut(20, 10, QStringLiteral("字"));
        int inked = 0, outside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (t.pixel(x, y) != White) {
                    // The cell height comes from the longer text measured above in the same font.
                    // The right side has no limit here, so ink counts as outside only to the left
                    // of, above or below the cell.
                    const bool inCell = x >= 20 && y >= 10 && y < 10 + extent.height();
                    (inCell ? inked : outside)++;
                }
        // Any pixel that is not pure white counts as ink, so softened glyph edges are included;
        // the exact number depends on the font rendering.
        QVERIFY(inked > 10);
        QCOMPARE(outside, 0);
    }

    void drawTextAlignsAndElides()
    {
        Canvas c(200, 40, White);
        c.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        const QString text = QStringLiteral("abc");
        const QSize e = c.textExtent(text);
        QRect box;
        // With TextCalcRect the placed text box comes back through the last argument, so alignment
        // can be checked without looking for ink. Odd remainders round down: a width of 17 in 100
        // starts at 41.
        c.drawText(0, 0, 100, 40, text, TextCenter | TextVCenter | TextSingleLine | TextCalcRect, &box);
        QCOMPARE(box, QRect((100 - e.width()) / 2, (40 - e.height()) / 2, e.width(), e.height()));
        c.drawText(0, 0, 100, 40, text, TextRight | TextBottom | TextSingleLine | TextCalcRect, &box);
        QCOMPARE(box.topLeft(), QPoint(100 - e.width(), 40 - e.height()));

        const QString longText = QStringLiteral("a rather long caption that cannot fit");
        // The three dots count towards the limit, so the shortened text with its dots must still
        // measure 60 or less.
        const QString elided = c.elideRight(longText, 60);
        QVERIFY(elided.endsWith(QStringLiteral("...")));
        QVERIFY(c.textExtent(elided).width() <= 60);
        // Text that already fits comes back unchanged, without dots.
        QCOMPARE(c.elideRight(text, 100), text);
        // "&" is drawn, not taken as a prefix: the text measures with it.
        c.drawText(0, 0, 200, 40, QStringLiteral("a&b"), TextSingleLine | TextCalcRect, &box);
        QCOMPARE(box.width(), c.textExtent(QStringLiteral("a&b")).width());
    }

    void textClippedToAnEmptyRectangleDrawsNothing_data()
    {
        // The four numbers are left, top, right and bottom. In the inverted rows the right edge 20
        // lies left of 60.
        QTest::addColumn<QList<int>>("ltrb");
        QTest::addColumn<int>("flags");
        QTest::newRow("inverted, centred") << QList<int>{60, 5, 20, 35} << int(TextSingleLine | TextCenter);
        QTest::newRow("inverted, right") << QList<int>{60, 5, 20, 35} << int(TextSingleLine | TextRight);
        QTest::newRow("inverted, centred lines") << QList<int>{60, 5, 20, 35} << int(TextCenter);
        QTest::newRow("zero width, centred") << QList<int>{60, 5, 60, 35} << int(TextSingleLine | TextCenter);
        // Here the width is a normal 90 and only the height is inverted, so a check of the
        // horizontal edges alone would miss it.
        QTest::newRow("upside down") << QList<int>{5, 35, 95, 5} << int(TextSingleLine | TextCenter);
    }
    void textClippedToAnEmptyRectangleDrawsNothing()
    {
        // A rectangle covers l <= x < r: an inverted or empty one covers no pixel, so text
        // clipped to it (a cell narrower than its padding) leaves its neighbours alone.
        QFETCH(QList<int>, ltrb);
        QFETCH(int, flags);
        Canvas c(100, 40, White);
        c.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
        c.setTextColor(Red);
        // The text has two lines, so the rows without TextSingleLine take the multi-line path as
        // well.
        c.drawText(ltrb[0], ltrb[1], ltrb[2], ltrb[3], QStringLiteral("WWWW\r\nWW"), flags);
        // Comparing with a fresh canvas checks every pixel, wherever stray text might land.
        QCOMPARE(c.image(), Canvas(100, 40, White).image());
        // Without clipping the text shows.
        c.drawText(ltrb[0], ltrb[1], ltrb[2], ltrb[3], QStringLiteral("WWWW"), flags | TextNoClip);
        QVERIFY(c.image() != Canvas(100, 40, White).image());
    }

    void picturesCopiedKeyedAndBlended()
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(toQRgb(Red));
        // Drawn at (2, 2), this pixel lands on (3, 3) of the canvas, where the copied and keyed
        // results differ.
        picture.setPixel(1, 1, toQRgb(0x00FF00FF));  // the key colour: magenta

        Canvas plain(10, 10, White);
        plain.drawImage(2, 2, picture);
        QCOMPARE(plain.pixel(2, 2), Red);
        QCOMPARE(plain.pixel(3, 3), 0x00FF00FF);
        // The picture covers columns and rows 2 to 5, so (6, 6) is the first pixel past its
        // corner.
        QCOMPARE(plain.pixel(6, 6), White);

        Canvas keyed(10, 10, White);
        keyed.drawImageKeyed(2, 2, picture, 0x00FF00FF);
        QCOMPARE(keyed.pixel(2, 2), Red);
        QCOMPARE(keyed.pixel(3, 3), White);
        Canvas stretched(10, 10, White);
        // At twice the size the key pixel (1, 1) becomes the block from 2 to 3 in both directions,
        // and all of it must stay transparent. The picture ends at 7, leaving (8, 8) white.
        stretched.drawImageKeyed(0, 0, picture, 0x00FF00FF, 8, 8);  // twice the size
        QCOMPARE(stretched.pixel(7, 7), Red);
        QCOMPARE(stretched.pixel(2, 2), White);
        QCOMPARE(stretched.pixel(3, 3), White);
        QCOMPARE(stretched.pixel(8, 8), White);

        QImage half(2, 2, QImage::Format_ARGB32);
        half.fill(QColor(0, 0, 0, 128));
        Canvas blended(4, 4, White);
        blended.drawImageAlpha(0, 0, half);
        const qint32 mixed = blended.pixel(0, 0);
        // Black at alpha 128 over white leaves about 255 * 127 / 255 = 127; the range allows for
        // rounding in the blend.
        QVERIFY(redOf(mixed) > 110 && redOf(mixed) < 145);
        QCOMPARE(blended.pixel(3, 3), White);

        // Copying onto another buffer, and a clip that holds back every call.
        Canvas target(10, 10, White);
        // Copies 3 by 3 pixels from (2, 2) of the source to (0, 0) of the target. Source pixel (0,
        // 0) is white, so red at the target's corner shows that the source offset was used.
        plain.copyTo(target, 0, 0, 3, 3, 2, 2);
        QCOMPARE(target.pixel(0, 0), Red);
        QCOMPARE(target.pixel(3, 3), White);
        // Only columns and rows 5 and 6 are open, though the fill below spans the whole canvas.
        target.setClip(5, 5, 7, 7);
        target.fillRect(0, 0, 10, 10, Blue);
        QCOMPARE(target.pixel(5, 5), Blue);
        QCOMPARE(target.pixel(7, 7), White);
        QCOMPARE(target.pixel(4, 5), White);
    }

    // --- colour codes --------------------------------------------------------------------
    void colourCodes_data()
    {
        // `control` is the result for a control whose default colour is 0x00123456 and whose
        // parent has 0x00ABCDEF; `picker` is the result of the resolver that takes only the code.
        QTest::addColumn<qint32>("code");
        QTest::addColumn<qint32>("control");
        QTest::addColumn<qint32>("picker");
        // The same code differs by use: -1 is the button face for a control but plain white for a
        // picker.
        QTest::newRow("button face") << qint32(-1) << ButtonFaceColor << qint32(0x00FFFFFF);
        QTest::newRow("default") << qint32(-2) << qint32(0x00123456) << qint32(0x00FFFFFE);
        // A picker has no parent to ask, so this code falls back to the button face there.
        QTest::newRow("parent") << ColorParentBackground << qint32(0x00ABCDEF) << ButtonFaceColor;
        QTest::newRow("plain") << qint32(0x00336699) << qint32(0x00336699) << qint32(0x00336699);
    }
    void colourCodes()
    {
        QFETCH(qint32, code);
        QFETCH(qint32, control);
        QFETCH(qint32, picker);
        QCOMPARE(resolveControlColor(code, 0x00123456, 0x00ABCDEF), control);
        if (code != -2)
            QCOMPARE(resolvePickerColor(code), picker);
        QCOMPARE(fromQColor(toQColor(0x00336699)), qint32(0x00336699));
        // The lowest byte is red: 0x00336699 splits into red 0x99, green 0x66 and blue 0x33. The
        // round trip above would also pass if both conversions swapped red and blue, so this line
        // pins the order.
        QCOMPARE(toQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    }

    void parentBackgroundComesFromTheParentControl()
    {
        // The parent is declared first so that the child is destroyed before it; a parent widget
        // that goes first would delete a child living on the stack.
        Probe parent;
        parent.background = 0x00E3D8CA;
        parent.createWindow(nullptr, 0, 0, 200, 100, 1, Control::Units::Pixels);
        Probe child;
        child.createWindow(&parent, 10, 20, 50, 30, 2, Control::Units::Pixels);
        QCOMPARE(child.parentBackgroundColor(), qint32(0x00E3D8CA));
        QCOMPARE(child.resolveColor(ColorParentBackground, 0), qint32(0x00E3D8CA));
        // Code -2 takes the default passed as the second argument and leaves the parent out of it.
        QCOMPARE(child.resolveColor(-2, 0x00112233), qint32(0x00112233));

        // Drawing transparently over the parent copies what lies under the child.
        parent.canvas().clear(0x00E3D8CA);
        // A single red pixel marks the parent's (10, 20), the spot under the child's top-left
        // corner. Only a copy shifted by the child's position brings it to (0, 0).
        parent.canvas().fillRect(10, 20, 11, 21, Red);
        child.copyParentBackground();
        QCOMPARE(child.canvas().pixel(0, 0), Red);
        QCOMPARE(child.canvas().pixel(1, 1), qint32(0x00E3D8CA));
    }

    // A control with opaque children gets a paint region with holes: every part of it around
    // the children shows the control's canvas, each child its own.
    void paintingAroundOpaqueChildrenShowsTheCanvas()
    {
        Probe parent;
        parent.createWindow(nullptr, 0, 0, 200, 100, 1, Control::Units::Pixels);
        Probe child;
        // The child covers columns 60 to 99 and rows 30 to 49.
        child.createWindow(&parent, 60, 30, 40, 20, 2, Control::Units::Pixels);
        parent.canvas().clear(Blue);
        // An all-blue canvas would look right even if painted at the wrong offset; this one red
        // pixel gives a shift away.
        parent.canvas().fillRect(150, 80, 151, 81, Red);
        child.canvas().clear(Red);
        // Painted as the window system asks for it, not by grab(), which paints the control whole.
        parent.show();
        // The screen grab below reads what is really on display, so the window has to be exposed
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // repaint() paints before it returns, whereas update() would only queue the paint and the
        // grab could come too early.
        parent.repaint();
        const QImage shot = parent.screen()->grabWindow(parent.winId()).toImage();
        QCOMPARE(shot.size(), QSize(200, 100));
        // The four corners, then one point directly beyond each side of the child: left, right,
        // above and below. Together they reach every part of the region around the hole.
        for (const QPoint& p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(59, 40),
                                QPoint(100, 40), QPoint(80, 29), QPoint(80, 50)})
            QCOMPARE(shot.pixelColor(p), toQColor(Blue));
        QCOMPARE(shot.pixelColor(150, 80), toQColor(Red));
        // The child's first and last pixels, which must show its own canvas and not the parent's.
        QCOMPARE(shot.pixelColor(60, 30), toQColor(Red));
        QCOMPARE(shot.pixelColor(99, 49), toQColor(Red));
    }

    // --- notifications and geometry ----------------------------------------------------
    void createdAfterChildrenThenResizedThenShown()
    {
        // Declared before the probe, so the probe is destroyed first and the window never deletes
        // a child on the stack.
        QWidget window;
        window.resize(400, 300);
        Probe probe;
        // As the checks below show, the second field is the size in points and the third switches
        // bold on.
        probe.setFontDescription(QStringLiteral("微软雅黑, 20, 1, 0, 0, 0, 0"));
        QVERIFY(!probe.hasWindow());
        QVERIFY(!probe.font().bold());  // only stored without a window
        // Set before createWindow(), which scales the position and size and builds the font from
        // the stored description.
        setScaleFactorForTesting(1.5);
        QVERIFY(probe.createWindow(&window, 10, 11, 101, 40, 7));
        // A control that already has its window refuses a second one, and the geometry below is
        // still that of the first call.
        QVERIFY(!probe.createWindow(&window, 0, 0, 1, 1));
        QCOMPARE(probe.controlId(), 7);
        // The half decides the rounding: 11 gives int(16.5 + 0.5) = 17 and 101 gives int(151.5 +
        // 0.5) = 152.
        QCOMPARE(probe.geometry(), QRect(15, 17, 152, 60));  // int(1.5 v + 0.5)
        QCOMPARE(probe.canvas().width(), 152);
        QVERIFY(probe.font().bold());
        // A point is 1/72 inch, so 20 * 144 / 72 = 40; the 144 is 96 DPI times the scale of 1.5.
        QCOMPARE(probe.font().pixelSize(), 40);  // 20 pt at 144 DPI
        // The window is not visible yet, so "shown" is missing here and arrives only with
        // window.show().
        QCOMPARE(probe.log, QStringList({"create", "created", "resized 152x60"}));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(probe.log.last(), QStringLiteral("shown"));
        probe.hide();
        QCOMPARE(probe.log.last(), QStringLiteral("hidden"));
    }

    void geometrySetterKeepsMarkedValuesAndIgnoresNoChange()
    {
        Probe probe;  // hidden: the size change is still announced at once
        probe.createWindow(nullptr, 10, 20, 100, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        // Marked arguments keep the current value: x stays 10 and the width 100, while y and
        // height change. Setting both at once announces one resize.
        QVERIFY(probe.setRect(Control::KeepCoordinate, 30, Control::KeepSize, 60));
        QCOMPARE(probe.geometry(), QRect(10, 30, 100, 60));
        QCOMPARE(probe.log, QStringList({"resized 100x60"}));
        QCOMPARE(probe.canvas().height(), 60);
        // A call that changes nothing returns false and logs nothing, so handlers are not run
        // needlessly.
        QVERIFY(!probe.setRect(10, 30, 100, 60));
        // A size of -1 counts as keeping the current one, not as an invalid size.
        QVERIFY(!probe.setRect(Control::KeepCoordinate, Control::KeepCoordinate, -1, -1));
        QVERIFY(probe.setRect(40, Control::KeepCoordinate, Control::KeepSize, Control::KeepSize));
        QCOMPARE(probe.log, QStringList({"resized 100x60"}));  // a move is no resize
        QCOMPARE(probe.pos(), QPoint(40, 30));
    }

    // --- input ---------------------------------------------------------------------------
    void doubleClickMessageOrder_data()
    {
        QTest::addColumn<bool>("handles");
        QTest::addColumn<QStringList>("expected");
        // The last number is the mouse key word: 1 while the left button is held, 0 after its
        // release.
        QTest::newRow("default: a second press") << false << QStringList({"down 5,6 1", "up 0", "down 5,6 1", "up 0"});
        QTest::newRow("defined by the control") << true << QStringList({"down 5,6 1", "up 0", "dblclk", "up 0"});
    }
    void doubleClickMessageOrder()
    {
        QFETCH(bool, handles);
        QFETCH(QStringList, expected);
        Probe probe;
        probe.handleDoubleClicks = handles;
        probe.createWindow(nullptr, 0, 0, 50, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        const QPoint at(5, 6);
        // Qt sends a double click as press, release, double click, release: the second press has
        // no event of its own, so the base has to supply it for controls that do not handle double
        // clicks.
        auto press = mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        auto release = mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        auto dbl = mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        auto release2 = mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        for (QMouseEvent* e : {&press, &release, &dbl, &release2})
            QApplication::sendEvent(&probe, e);
        QCOMPARE(probe.log, expected);
    }

    void keysArriveAsVirtualKeysWithTheModifierWord_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // In the modifier word Ctrl is 2000, Shift 8000 and Alt 4000, all hex. This differs from
        // the word that mouse and wheel handlers get, where Ctrl is 8.
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << QString()
                                << QStringList({"key 41 2000"});
        // Qt reports Shift+Tab as a key of its own, Key_Backtab; it must come out as an ordinary
        // Tab (9) with Shift.
        QTest::newRow("shift+tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QString()
                                   << QStringList({"key 9 8000"});
        QTest::newRow("alt+down") << int(Qt::Key_Down) << int(Qt::AltModifier) << QString()
                                  << QStringList({"key 28 4000"});
        // Text follows the key as a separate onChar() call, even though the probe reports the key
        // as consumed. Rows without text expect no such call.
        QTest::newRow("typed x") << int(Qt::Key_X) << 0 << QStringLiteral("x") << QStringList({"key 58 0", "char x"});
        // Qt names the shifted character, plus, but the control must get the code of the physical
        // key, bb, with Shift beside it.
        QTest::newRow("shifted =") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << QStringLiteral("+")
                                   << QStringList({"key bb 8000", "char +"});
        // The keypad flag picks the code, 65 instead of the 35 of the upper row, and does not
        // appear in the modifier word.
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << QString()
                                  << QStringList({"key 65 0"});
    }
    void keysArriveAsVirtualKeysWithTheModifierWord()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Probe probe;
        probe.setAcceptsFocus(true);
        probe.createWindow(nullptr, 0, 0, 50, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(&probe, &press);
        QCOMPARE(probe.log, expected);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(&probe, &release);
        // The expected code is worked out by virtualKeyOf(), so this checks that releases use the
        // same mapping; the literal codes are pinned by the press rows.
        QCOMPARE(probe.log.last(),
                 QStringLiteral("keyup %1").arg(virtualKeyOf(qtKey, Qt::KeyboardModifiers(modifiers)), 0, 16));
    }

    void aDeclinedTabArrivesOnce_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("key 9 0");
        QTest::newRow("ctrl+tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << QStringLiteral("key 9 2000");
        QTest::newRow("shift+tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QStringLiteral("key 9 8000");
    }
    void aDeclinedTabArrivesOnce()
    {
        // A control that leaves Tab to its window hears the key once, whether the focus moves
        // on or (as here, nothing else taking the focus) the key goes on to the parent.
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        Probe probe;
        probe.consumeKeys = false;
        probe.setAcceptsFocus(true);
        probe.createWindow(nullptr, 0, 0, 50, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(&probe, &press);
        // The whole list is compared, so a second delivery of the same key fails the test.
        QCOMPARE(probe.log, QStringList({expected}));
    }

    void wheelCarriesWholeNotches()
    {
        Probe parent;
        parent.createWindow(nullptr, 0, 0, 100, 100, 0, Control::Units::Pixels);
        Probe probe;
        probe.createWindow(&parent, 0, 0, 50, 50, 0, Control::Units::Pixels);
        parent.log.clear();
        probe.log.clear();
        // Sends a vertical wheel turn straight to the probe. Qt counts in eighths of a degree, and
        // 120 make one notch.
        const auto wheel = [&](int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(&probe, &e);
        };
        wheel(40);
        wheel(40);
        QVERIFY(probe.log.isEmpty());  // partial deltas add up
        wheel(40);
        QCOMPARE(probe.log, QStringList({"wheel 1 0"}));
        // -240 is two whole notches in one event, so there is one call with -2; the 8 is Ctrl in
        // the mouse key word.
        wheel(-240, Qt::ControlModifier);
        QCOMPARE(probe.log.last(), QStringLiteral("wheel -2 8"));
        // The sum of -130 is cut towards zero to one notch; rounding down would give -2 and a
        // wrong remainder.
        wheel(-100);
        wheel(-30);  // -130: one notch down, -10 kept
        QCOMPARE(probe.log.last(), QStringLiteral("wheel -1 0"));
        QVERIFY(parent.log.isEmpty());
        probe.consumeWheel = false;
        wheel(130);  // with the -10 kept: one notch, not consumed, so it goes on to the parent
        QCOMPARE(parent.log, QStringList({"wheel 1 0"}));
    }

    void mouseMovesAndHeldButtonsReachTheControl()
    {
        Probe probe;
        probe.createWindow(nullptr, 0, 0, 50, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        QVERIFY(!isKeyHeld(VkLButton));
        auto press = mouse(QEvent::MouseButtonPress, QPoint(3, 4), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(&probe, &press);
        QVERIFY(isKeyHeld(VkLButton));  // the application's table saw the press
        auto move = mouse(QEvent::MouseMove, QPoint(7, 8), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&probe, &move);
        // The key word adds the left button (1) to Shift (4) or Ctrl (8), which gives 5 for the
        // press and 9 for the move.
        QCOMPARE(probe.log, QStringList({"down 3,4 5", "move 7,8 9"}));
        auto release = mouse(QEvent::MouseButtonRelease, QPoint(7, 8), Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(&probe, &release);
        QVERIFY(!isKeyHeld(VkLButton));
    }

    void inputSourcesCanBeReplaced()
    {
        setCursorSourceForTesting([] { return QPoint(321, 123); });
        QCOMPARE(cursorPos(), QPoint(321, 123));
        setKeyHeldForTesting(VkLButton, true);
        setKeyHeldForTesting(VkShift, true);
        QVERIFY(isKeyHeld(VkLButton));
        // A held key sets only the top bit. The cast is needed because the function returns a
        // signed 16-bit value, in which 0x8000 is negative.
        QCOMPARE(asyncKeyState(VkShift), qint16(0x8000));
        QCOMPARE(asyncKeyState('Q'), qint16(0));
        setKeyHeldForTesting(VkLButton, false);
        QVERIFY(!isKeyHeld(VkLButton));
        clearHeldKeysForTesting();
        setCursorSourceForTesting(nullptr);
        QCOMPARE(asyncKeyState(VkLButton), qint16(0));
    }

    // --- timers --------------------------------------------------------------------------
    void timersTickThroughTheControl()
    {
        Probe probe;
        probe.setTimer(1000, 50);  // no window: set, but its ticks reach nobody
        // Ticks are fired by hand: the test never waits for an interval, and no real tick can slip
        // into the log because no event loop runs meanwhile.
        QVERIFY(!probe.fireTimerForTesting(1000));
        probe.createWindow(nullptr, 0, 0, 50, 50, 0, Control::Units::Pixels);
        probe.log.clear();
        // Declared outside the inner block, because the bound function keeps a reference to it and
        // the check after the receiver's end still reads it.
        QVector<int> heard;
        {
            // The binding lasts only as long as this object, and the end of the block ends it.
            plat::EventReceiver receiver;
            probe.ticked.bind(&receiver, [&](int id) { heard << id; });
            probe.setTimer(1000, 50);
            QVERIFY(probe.isTimerRunning(1000));
            QCOMPARE(probe.timerInterval(1000), 50);
            QVERIFY(probe.fireTimerForTesting(1000));
            QCOMPARE(probe.log, QStringList({"timer 1000"}));
            QCOMPARE(heard, QVector<int>({1000}));
        }
        // The receiver is gone: the event is skipped, the control still ticks.
        QVERIFY(probe.fireTimerForTesting(1000));
        // Still the one entry from before, so the second tick did not call the function of the
        // vanished receiver.
        QCOMPARE(heard.size(), 1);
        probe.setTimer(1000, 3);  // below the minimum
        QCOMPARE(probe.timerInterval(1000), 10);
        probe.clearTimer(1000);
        QVERIFY(!probe.isTimerRunning(1000));
        QVERIFY(!probe.fireTimerForTesting(1000));
        // Left running on purpose, to show that destroyWindow() stops timers that nobody cleared.
        probe.setTimer(7, 20);
        probe.destroyWindow();
        QVERIFY(!probe.isTimerRunning(7));
    }

    // --- tooltips ------------------------------------------------------------------------
    void tooltipsShowPlainTextInGreen()
    {
        // The name mixes what HTML would interpret or lose: tags, an ampersand, quotes and a line
        // break of two characters.
        const QString name = QStringLiteral("<b>x</b> & \"y\"\r\n第二行");
        const QString html = Control::tooltipHtml(name, 0x008000);
        QTextDocument doc;
        doc.setHtml(html);
        // Reading the text back from a document proves that the tags were escaped and that "\r\n"
        // became one line break, not two.
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>x</b> & \"y\"\n第二行"));
        // The format of the first piece of text in the first block, where an unescaped <b> would
        // show as bold.
        const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
        QCOMPARE(format.foreground().color(), QColor(0, 0x80, 0));
        QVERIFY(!format.font().bold());

        Probe probe;
        // The default tip colour holds without a window.
        QCOMPARE(probe.tipColor(), qint32(0x008000));
    }
};

// Creates the QApplication before any test runs, which widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestControlBase)
#include "tst_control_base.moc"
