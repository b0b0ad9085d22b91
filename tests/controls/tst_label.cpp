// The heading label: marker block, lines, caption placement and colours, side lines, captions
// given before and after the window exists, and its two events.
#include "control_probe.h"
#include "controls/label.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/text_measure.h"

#include <QTest>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

namespace {

// Colour expected for the marker block and the horizontal lines; the tests count its exact pixels,
// so it must differ from the background.
constexpr qint32 Main = 0xBC1D41;
// Width and height of the label in pixels. With a text height of 20 the marker fills rows 0 to 23
// and the line lies in row 24, which leaves rows 25 to 59 below it.
constexpr int W = 200, Hc = 60;

// Parent window for the labels. Tests declare it before the label, so the label is destroyed
// first.
struct Host {
    QWidget window;
    Host() { window.resize(300, 200); }
};

// The label shown with a 20-pixel text height, as if its font measured so.
void showWithTextHeight20(Host& host, rg_VelmoraBiaoQian2& label)
{
    // Creating the window measures the font and sets the text height, so the value 20 has to be
    // assigned afterwards and drawn with an explicit redraw. Otherwise the expected rows would
    // depend on the installed fonts.
    QVERIFY(label.createWindow(&host.window, 5, 5, W, Hc, 0, plat::ui::Control::Units::Pixels));
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    label.rg_TextHeight = 20;
    label.rg_Redraw();
}

// The first column, from the left, where a row in [top, bottom) differs from the background.
int leftmostInk(const QImage& shot, int from, int top, int bottom, qint32 background)
{
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
    for (int x = from; x < shot.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (plat::ui::fromQRgb(shot.pixel(x, y)) != background)
                return x;
    // No differing pixel in the area; tests also use this to show that an area is blank.
    return -1;
}

}  // namespace

// Draws the label at a fixed text height, grabs it as an image and checks exact rows and columns,
// then covers captions, fonts and events. Options are set as fields, either before the window is
// created or followed by rg_Redraw(), since the grab shows the last drawing.
class TestLabel : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        plat::ui::setScaleFactorForTesting(1.0);
    }

    void defaultsDrawBlockLineAndCaption()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        showWithTextHeight20(host, label);
        const qint32 back = label.backgroundColor();
        // If both colours were equal, the pixel counts below could not tell the block from its
        // surroundings.
        QVERIFY(back != Main);
        const QImage shot = label.grab().toImage();
        QCOMPARE(countPixels(shot, QRect(0, 0, 4, 24), Main), 4 * 24);
        QCOMPARE(countPixels(shot, QRect(4, 0, 4, 24), back), 4 * 24);
        QCOMPARE(countPixels(shot, QRect(0, 24, W, 1), Main), W);
        QCOMPARE(countPixels(shot, QRect(0, 25, W, Hc - 25), back), W * (Hc - 25));
        const int ink = leftmostInk(shot, 4, 0, 24, back);
        // The text starts 4 pixels after the 4-pixel marker, at column 8; one more column is
        // allowed for the blank edge of the first glyph.
        QVERIFY2(ink == 8 || ink == 9, qPrintable(QString::number(ink)));
        QCOMPARE(countPixels(shot, QRect(0, 0, W, 2), Main), 4 * 2);  // nothing above the text's top but the block
        QCOMPARE(label.rg_Caption, QStringLiteral("Velmora标签"));
    }

    // The value -1 turns off the marker and the lines. Without the marker's 4 pixels the text
    // moves left from column 8 to column 4.
    void withoutMarkerAndLinesOnlyTheTextShows()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        label.rg_LineStyle = -1;
        label.rg_MarkerWidth = -1;
        label.rg_TextColor = 0x00AA00;
        showWithTextHeight20(host, label);
        const qint32 back = label.backgroundColor();
        const QImage shot = label.grab().toImage();
        const int ink = leftmostInk(shot, 0, 0, Hc, back);
        QVERIFY2(ink == 4 || ink == 5, qPrintable(QString::number(ink)));
        QCOMPARE(countPixels(shot, shot.rect(), Main), 0);
        // Just pixels of the pure text colour count, not the blended edges of the glyphs, hence
        // the low threshold.
        QVERIFY(countPixels(shot, shot.rect(), 0x00AA00) > 10);
        QCOMPARE(countPixels(shot, QRect(0, 24, W, Hc - 24), back), W * (Hc - 24));
    }

    void markerWidthAndLineStyles()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        label.rg_MarkerWidth = 10;
        label.rg_LineStyle = 2;
        label.rg_ShortTopLine = 1;
        showWithTextHeight20(host, label);
        const qint32 back = label.backgroundColor();
        QImage shot = label.grab().toImage();
        QCOMPARE(countPixels(shot, QRect(0, 0, 10, 24), Main), 10 * 24);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(W - 1, 24)), Main);
        QString font = label.rg_FontText;
        // The short top line ends after the marker, the 4-pixel gap and the text. A text 60 pixels
        // wide gives 74, so column 73 is the last one painted and column 74 is background.
        const int end = rg_Velmora_MingLingJi::rg_GetCachedTextWidth(&label, label.rg_Caption, font) + 4 + 10;
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(end - 1, 0)), Main);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(end, 0)), back);
        // The search begins in row 1 because row 0 holds the top line, which would be taken for
        // text. The text starts at 10 + 4 = 14 at the earliest.
        QVERIFY(leftmostInk(shot, 10, 1, 24, back) >= 14);
        label.rg_ShortTopLine = 0;
        label.rg_LineStyle = 1;
        label.rg_Redraw();
        // Style 1 draws the top line alone, now across the full width, and row 24 is background
        // again.
        shot = label.grab().toImage();
        QCOMPARE(countPixels(shot, QRect(0, 0, W, 1), Main), W);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(W - 1, 24)), back);
    }

    void sideLines()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        label.rg_SideLineMode = 1;
        showWithTextHeight20(host, label);
        const qint32 back = label.backgroundColor();
        QImage shot = label.grab().toImage();
        // The right side line is one pixel wide and is counted from row 25, just below the
        // horizontal line, so 35 pixels are expected.
        QCOMPARE(countPixels(shot, QRect(W - 1, 25, 1, Hc - 25), 0xC0C0C0), Hc - 25);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(W - 1, 23)), back);
        QCOMPARE(countPixels(shot, QRect(W - 2, 25, 1, Hc - 25), back), Hc - 25);
        // Dotted, down from under the marker's middle, after a gap below the line.
        label.rg_SideLineMode = 0;
        // With -2 the side line takes the main colour, which is what the dots are counted in.
        label.rg_SideLineColor = -2;
        label.rg_Redraw();
        shot = label.grab().toImage();
        const int dots = countPixels(shot, QRect(2, 31, 1, Hc - 31), Main);
        // About every second pixel is painted: of the 29 rows from 31 to 59, at least 13 must be,
        // but not all of them, or the line would be solid.
        QVERIFY(dots >= (Hc - 31) / 2 - 1 && dots < Hc - 31);
        QCOMPARE(countPixels(shot, QRect(2, 25, 1, 6), back), 6);
        QCOMPARE(countPixels(shot, QRect(W - 1, 25, 1, Hc - 25), back), Hc - 25);
    }

    void captionIsFirstLineOnceTheWindowExists()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        const QString twoLines = QStringLiteral("  第一行字\r\n第二行字");
        label.rg_SetCaption(twoLines);
        QCOMPARE(label.rg_Caption, twoLines);  // kept as given before the window exists
        showWithTextHeight20(host, label);
        const qint32 back = label.backgroundColor();
        QImage shot = label.grab().toImage();
        QVERIFY(leftmostInk(shot, 4, 26, Hc, back) > 0);  // the second line shows below the first
        // Blank lines before the text are skipped, and the tags and outer spaces are removed, so
        // the caption becomes the second line's bare text.
        label.rg_SetCaption(QStringLiteral(" \r\n  <b>筛选结果</b>  \r\n其他"));
        QCOMPARE(label.rg_Caption, QStringLiteral("筛选结果"));
        shot = label.grab().toImage();
        // Row 24 holds the line, so the search starts at 25; -1 shows that no second text line is
        // drawn any more.
        QCOMPARE(leftmostInk(shot, 0, 25, Hc, back), -1);
    }

    void fontTextSetsTheTextHeight()
    {
        Host host;
        rg_VelmoraBiaoQian2 small, large;
        large.rg_SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
        // A font text given before the window exists is kept but not measured; the height is
        // filled in by createWindow().
        QCOMPARE(large.rg_TextHeight, 0);
        QVERIFY(small.createWindow(&host.window, 0, 0, 100, 40, 0, plat::ui::Control::Units::Pixels));
        QVERIFY(large.createWindow(&host.window, 0, 50, 100, 40, 0, plat::ui::Control::Units::Pixels));
        QVERIFY(small.rg_TextHeight > 0);
        QVERIFY(large.rg_TextHeight > small.rg_TextHeight);
        QCOMPARE(small.drawCount(), 0);  // nothing before the first shown notification
        small.rg_SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
        // Once the window exists, setting the font text measures at once, so the same font gives
        // the same height by either path.
        QCOMPARE(small.rg_TextHeight, large.rg_TextHeight);
    }

    void pressAndMoveAreReported()
    {
        Host host;
        rg_VelmoraBiaoQian2 label;
        showWithTextHeight20(host, label);
        QList<int> seen;
        label.rg_LeftButtonDown.bind([&](rg_VelmoraBiaoQian2*, qint64, qint32 x, qint32 y) { seen << x << y; });
        label.rg_MouseMoved.bind([&](rg_VelmoraBiaoQian2*, qint64 extra, qint32 x, qint32 y,
                                     qint32 keys) { seen << x << y << keys << int(extra); },
                                 7);
        // The press adds its two coordinates; the move adds its coordinates, the held keys (0) and
        // the extra value 7 given to bind().
        press(label, QPoint(12, 13));
        move(label, QPoint(30, 31));
        QCOMPARE(seen, QList<int>({12, 13, 30, 31, 0, 7}));
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
