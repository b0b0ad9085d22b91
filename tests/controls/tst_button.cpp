// The button, the check box and the radio group: colours per state, progress fill, layout of
// glyph and caption, presses and double clicks, the hover and leave poll, images, and the group's
// one-of-many rule.
#include "control_probe.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/radio_group.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/icon_cache.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

namespace {

// Colour literals in these tests are 0x00BBGGRR, so 0x0000FF is red, while QColor and qRgb take
// red first: QColor(0, 0, 255) would read back as 0xFF0000.
constexpr qint32 ButtonFace = plat::ui::ButtonFaceColor;

// A window holding controls, shown so they draw.
struct Host {
    // Tests declare the Host before the controls they place in it. Locals are destroyed in reverse
    // order, so the controls go first; a QWidget that goes first deletes the children it still
    // has, and a child on the stack must not be deleted that way.
    QWidget window;
    Host() { window.resize(400, 300); }
    template <typename C> void place(C& control, int x, int y, int w, int h)
    {
        // Positions and sizes are passed in pixels, so the probes can use the same numbers. A
        // failed QVERIFY returns from this helper only; the calling test is marked as failed but
        // runs on.
        QVERIFY(control.createWindow(&window, x, y, w, h, 0, plat::ui::Control::Units::Pixels));
    }
    void show()
    {
        window.show();
        // Waiting for the exposure matters because a control draws nothing before it is first
        // shown, so a draw count taken earlier would still be 0.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

// Qt Test runs each private slot as a test, except initTestCase, cleanup and the slots ending in
// _data. A _data slot supplies rows, and the test of the same name runs once for each row, reading
// its values with QFETCH.
class TestButton : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // Held in a member, not a local, so that it lasts until the test object itself is
        // destroyed.
        m_home = std::make_unique<testsupport::TempHome>();
        // The pixel positions and sizes expected below are written for a scale factor of 1.
        plat::ui::setScaleFactorForTesting(1.0);
    }
    void cleanup()
    {
        // Qt Test calls cleanup after every test and every data row, also when a check failed and
        // the test returned early. The hover test installs a source that captures a local variable
        // by reference, so it must be removed before another test can read the cursor.
        plat::ui::setCursorSourceForTesting(nullptr);
        plat::ui::clearHeldKeysForTesting();
    }

    // --- colours ---------------------------------------------------------------------------
    void statesDrawTheirColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint32>("back");
        QTest::addColumn<qint32>("border");
        QTest::addColumn<qint32>("text");
        // The state numbers are also the indexes into the button's colour arrays. Pressed shares
        // the hover background but has the normal border and text; disabled differs from normal
        // only in its text, which takes the border grey.
        QTest::newRow("normal") << 0 << qint32(0xECECEC) << qint32(0xC0C0C0) << qint32(0x000000);
        QTest::newRow("hover") << 1 << qint32(0xFBF1E5) << qint32(0xDB8417) << qint32(0x0000FF);
        QTest::newRow("pressed") << 2 << qint32(0xFBF1E5) << qint32(0xC0C0C0) << qint32(0x000000);
        QTest::newRow("disabled") << 3 << qint32(0xECECEC) << qint32(0xC0C0C0) << qint32(0xC0C0C0);
    }
    void statesDrawTheirColours()
    {
        QFETCH(int, state);
        QFETCH(qint32, back);
        QFETCH(qint32, border);
        QFETCH(qint32, text);
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 10, 10, 102, 30);
        button.rg_SetCaption(QStringLiteral("确定"));
        host.show();
        // The state is written straight into the field, with no mouse event, so the redraw has to
        // be asked for.
        button.rg_VisualState = state;
        button.rg_Redraw();
        const QImage shot = button.grab().toImage();
        // The button is 102 x 30. (50, 3) lies above the caption, (0, 15) on the left border, and
        // (101, 29) is the last pixel of the bottom right corner.
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(50, 3)), back);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(0, 15)), border);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(101, 29)), border);
        // The caption is centred and drawn in the state's text colour.
        QVERIFY(countPixels(shot, QRect(30, 5, 42, 20), text) > 5);
        // The area covers x 2 to 21 and y 2 to 27, inside the border and left of the centred
        // caption, so its 520 pixels must be pure background. The caption check above asks for
        // only a few exact matches, because smoothed glyph edges are blends of text and
        // background.
        QCOMPARE(countPixels(shot, QRect(2, 2, 20, 26), back), 20 * 26);
    }

    void colourCodesResolve()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        // Borders of -2 everywhere follow the text colour of the state drawn.
        button.rg_BorderColors = {-2, -2, -2, -2};
        // In the hover state the text is red by default, so a border that follows the text must
        // read 0x0000FF.
        button.rg_VisualState = 1;
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 0, 15), qint32(0x0000FF));
        // A normal background of -2 is the default grey; a normal text colour of -2 is black.
        button.rg_BackColors[0] = -2;
        // The border code is still -2, so the black of the normal text is what the border probe at
        // (0, 15) sees below.
        button.rg_TextColors[0] = -2;
        button.rg_VisualState = 0;
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 50, 3), qint32(0xECECEC));
        QCOMPARE(pixelAt(button, 0, 15), qint32(0x000000));
        // 0xFF000000 stands for the parent colour, which by default is the button face.
        button.rg_BackColors[0] = qint32(0xFF000000);
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 50, 3), ButtonFace);
        button.rg_ParentBackColor = 0x123456;
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 50, 3), qint32(0x123456));
        // Unlike 0xFF000000, the code -1 does not follow rg_ParentBackColor: that field still
        // holds 0x123456 here, yet the button face is drawn.
        button.rg_BackColors[0] = -1;
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 50, 3), ButtonFace);
    }

    void checkedCheckModeButtonUsesPressedLook()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        button.rg_CheckMode = 1;
        // Four different backgrounds make the drawn state readable from one pixel; index 2 is the
        // pressed one.
        button.rg_BackColors = {0x111111, 0x222222, 0x333333, 0x444444};
        // The format has no alpha, so the picture drawn at its own size gives exactly 4 x 4 = 16
        // pixels of its colour. The normal picture is blue and the pressed one green, so counting
        // green tells which was used.
        button.rg_NormalBitmap = QImage(4, 4, QImage::Format_RGB32);
        button.rg_NormalBitmap.fill(QColor(0, 0, 255));
        button.rg_PressedBitmap = QImage(4, 4, QImage::Format_RGB32);
        button.rg_PressedBitmap.fill(QColor(0, 255, 0));
        button.rg_Checked = 1;
        // Being checked outranks both the rest and the hover state: either way background 2 and
        // the pressed picture are drawn. Pixel (80, 3) is well clear of the small centred picture.
        for (int state : {0, 1}) {
            button.rg_VisualState = state;
            button.rg_Redraw();
            const QImage shot = button.grab().toImage();
            QCOMPARE(plat::ui::fromQRgb(shot.pixel(80, 3)), qint32(0x333333));
            QVERIFY(countPixels(shot, shot.rect(), 0x00FF00) == 16);
        }
        // The field is written directly, so no check event runs; the redraw alone brings back the
        // look of state 0.
        button.rg_Checked = 0;
        button.rg_VisualState = 0;
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 80, 3), qint32(0x111111));
    }

    void progressFillsItsShare_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("lastFilled");
        // A 102 pixel wide button has 100 pixels between its side borders, so one percent is one
        // pixel. Filling starts at x = 1, so 50 percent ends at x = 50, and at 100 percent the
        // next pixel, x = 101, is already the right border.
        QTest::newRow("half") << 50 << 50;
        QTest::newRow("full") << 100 << 100;
        QTest::newRow("one") << 1 << 1;
    }
    void progressFillsItsShare()
    {
        QFETCH(int, percent);
        QFETCH(int, lastFilled);
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        button.rg_SetCaption(QStringLiteral("确定"));
        host.show();
        button.rg_ProgressColor = 0x00FF00;
        button.rg_ProgressPercent = percent;
        button.rg_VisualState = 1;  // the caption keeps the normal colour while progress shows
        button.rg_Redraw();
        const QImage shot = button.grab().toImage();
        // These rows lie just inside the top and bottom borders, above and below the caption, so
        // no text can cover the fill.
        for (int y : {1, 2, 28}) {
            QCOMPARE(plat::ui::fromQRgb(shot.pixel(1, y)), qint32(0x00FF00));
            QCOMPARE(plat::ui::fromQRgb(shot.pixel(lastFilled, y)), qint32(0x00FF00));
            QVERIFY(plat::ui::fromQRgb(shot.pixel(lastFilled + 1, y)) != 0x00FF00);
        }
        // The fill stays between the borders: at x = 50 the top and bottom rows keep the hover
        // border colour in the rows where the fill reaches that far.
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(50, 0)), qint32(0xDB8417));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(50, 29)), qint32(0xDB8417));
        // Red is the hover text colour. Not one red pixel, together with black ones in the caption
        // area, shows that the caption was drawn in the normal colour although the state is hover.
        QCOMPARE(countPixels(shot, shot.rect(), 0x0000FF), 0);
        QVERIFY(countPixels(shot, QRect(30, 5, 42, 20), 0x000000) > 5);
    }

    void themeColourDerivesTheScheme()
    {
        // No window is created here: the scheme is worked out on the colour fields alone, so they
        // can be read back without drawing.
        rg_VelmoraAnNiu1 button;
        button.rg_ApplyThemeColor(0x0000FF);
        QCOMPARE(button.rg_TextColors[0], qint32(0x0000FF));
        QCOMPARE(button.rg_BorderColors[0], qint32(0x0000FF));
        QCOMPARE(button.rg_BorderColors[1], qint32(0x0000FF));
        QCOMPARE(button.rg_BackColors[1], qint32(0xFFFFFF));  // no caption: a white hover
        // The exact tint is left open; the check is only that the default grey was replaced. The
        // pressed background below keeps its default in this case.
        QVERIFY(button.rg_BackColors[0] != 0xECECEC);
        QCOMPARE(button.rg_BackColors[2], qint32(0xFBF1E5));
        // With a caption and check mode set, the scheme comes out differently: hovering no longer
        // changes the background, and the pressed look, which a checked button also uses, becomes
        // white.
        button.rg_SetCaption(QStringLiteral("a"));
        button.rg_CheckMode = 1;
        button.rg_ApplyThemeColor(0x0000FF);
        QCOMPARE(button.rg_BackColors[1], button.rg_BackColors[0]);
        QCOMPARE(button.rg_BackColors[2], qint32(0xFFFFFF));
    }

    // --- layout of image, glyph and caption ----------------------------------------------------
    void checkBoxDrawsBoxGlyphAtTextHeight()
    {
        Host host;
        rg_VelmoraXuanZhongKuang1 box;
        host.place(box, 0, 0, 120, 30);
        host.show();  // empty caption: the glyph is as tall as the font
        // The text height depends on the font found on the machine, so the expected positions are
        // computed from it instead of being written as numbers.
        const int size = box.rg_TextHeight;
        QVERIFY(size > 8);
        const int top = (30 - size) / 2;
        QImage shot = box.grab().toImage();
        // The glyph starts at x = 0 and is centred vertically. The probes take two opposite
        // corners of its outline, its white middle, and the pixel just right of it, which must
        // already be background.
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(0, top)), qint32(0xAD9EB1));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(size - 1, top + size - 1)), qint32(0xAD9EB1));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(size / 2, top + size / 2)), qint32(0xFFFFFF));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(size, top)), ButtonFace);
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(60, 2)), ButtonFace);
        // Checked and hovered, outline and mark share one colour. The white pixel at (1, top + 1)
        // shows that the mark leaves a gap to the outline and does not fill the box.
        box.rg_SetChecked(1);
        box.rg_VisualState = 1;
        box.rg_Redraw();
        shot = box.grab().toImage();
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(0, top)), qint32(0x6666FF));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(size / 2, top + size / 2)), qint32(0x6666FF));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(1, top + 1)), qint32(0xFFFFFF));
        // With a caption the text starts one gap after the glyph.
        box.rg_SetCaption(QStringLiteral("选项"));
        shot = box.grab().toImage();
        int firstInk = -1;
        // The scan goes column by column from the right edge of the glyph, and the first pixel
        // that is not background marks the start of the text. The break leaves only the inner
        // loop; the condition on firstInk ends the outer one. Without any ink firstInk stays -1
        // and fails the range check.
        for (int x = size; x < 120 && firstInk < 0; ++x)
            for (int y = 0; y < 30; ++y)
                if (plat::ui::fromQRgb(shot.pixel(x, y)) != ButtonFace) {
                    firstInk = x;
                    break;
                }
        // A range rather than one value, since a font may leave some blank before the first stroke
        // of a character.
        QVERIFY2(firstInk >= size + 5 && firstInk <= size + 7, qPrintable(QString::number(firstInk)));
    }

    void glyphTooLargeOrTooSmallIsLeftOut_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radio");
        // The height alone sets the glyph size in these rows, because glyph style 1 derives it
        // from the box height. Heights 3 and 4 leave nothing to draw, while 1100 asks for more
        // than the icon cache gives.
        QTest::newRow("box smaller than its gap") << 3 << 0;
        QTest::newRow("radio smaller than its gap") << 4 << 1;
        QTest::newRow("radio beyond the glyph cache") << 1100 << 1;
    }
    void glyphTooLargeOrTooSmallIsLeftOut()
    {
        QFETCH(int, height);
        QFETCH(int, radio);
        Host host;
        // The default host is 300 pixels high, too low for the 1100 pixel row.
        host.window.resize(200, 1200);
        rg_VelmoraXuanZhongKuang1 box;
        box.rg_GlyphStyle = 1;  // as tall as the box less the gap
        box.rg_RadioStyle = radio;
        // Checked, so that a mark drawn without its glyph would be noticed too.
        box.rg_Checked = 1;
        host.place(box, 0, 0, 60, height);
        host.show();
        // At least one draw must have happened; otherwise a plain face could simply mean that the
        // control had never painted itself.
        QVERIFY(box.drawCount() > 0);
        const QImage shot = box.grab().toImage();
        // Each pixel must be background, for example 60 x 3 = 180 of them in the first row.
        QCOMPARE(countPixels(shot, shot.rect(), ButtonFace), 60 * height);
    }

    void radioGlyphIsTheIcon()
    {
        Host host;
        rg_VelmoraXuanZhongKuang1 box;
        box.rg_RadioStyle = 1;
        host.place(box, 0, 0, 100, 30);
        host.show();
        const int size = box.rg_TextHeight;
        // The icon is fetched at the same size as the box draws it, so the two centre pixels can
        // be compared without any scaling between them.
        const QImage icon = rg_Velmora_MingLingJi::resourceIconImage(529, size, size, true);
        QVERIFY(!icon.isNull());
        const QImage shot = box.grab().toImage();
        const int top = (30 - size) / 2;
        // The icon's opaque centre shows at the left edge.
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(size / 2, top + size / 2)),
                 plat::ui::fromQRgb(icon.pixel(size / 2, size / 2)));
        // Only a difference from the unchecked picture is asked for. The field is set directly, so
        // the redraw is explicit.
        box.rg_Checked = 1;
        box.rg_Redraw();
        QVERIFY(box.grab().toImage() != shot);
    }

    void imagesRenderAtTheirSize()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        // Source data given before the window exists are rendered at creation, at the text height.
        button.rg_ImageData[0] = rg_Velmora_MingLingJi::svgResourceBytes(520);
        // An empty resource would leave the bitmap null and make the size checks below fail for
        // the wrong reason.
        QVERIFY(!button.rg_ImageData[0].isEmpty());
        host.place(button, 0, 0, 102, 30);
        QVERIFY(button.rg_TextHeight > 0);
        QCOMPARE(button.rg_NormalBitmap.size(), QSize(button.rg_TextHeight, button.rg_TextHeight));
        // The first size given sets width and height alike. The next call changes the width only
        // and keeps the height at 16, hence 24 x 16.
        button.rg_SetImageSize(16);
        QCOMPARE(button.rg_NormalBitmap.size(), QSize(16, 16));
        button.rg_SetImageSize(24);
        QCOMPARE(button.rg_NormalBitmap.size(), QSize(24, 16));

        rg_VelmoraAnNiu1 sized;
        // A width and height given before creation take the place of the text height. Image data
        // index 1 feeds the hover bitmap, so the normal one stays null.
        sized.rg_ImageWidth = 20;
        sized.rg_ImageHeight = 12;
        sized.rg_ImageData[1] = rg_Velmora_MingLingJi::svgResourceBytes(521);
        host.place(sized, 0, 40, 102, 30);
        QCOMPARE(sized.rg_HoverBitmap.size(), QSize(20, 12));
        QVERIFY(sized.rg_NormalBitmap.isNull());
        // An icon colour gives an opaque picture on that colour.
        sized.rg_IconColor = 0x00FF00;
        // Setting the icon colour does not touch a bitmap that is already rendered, so the images
        // are rebuilt. The corner pixel, which the drawing leaves free, then shows the icon
        // colour.
        sized.rg_RebuildImages(1);
        QVERIFY(!sized.rg_HoverBitmap.hasAlphaChannel());
        QCOMPARE(plat::ui::fromQRgb(sized.rg_HoverBitmap.pixel(0, 0)), qint32(0x00FF00));
    }

    void imageAndCaptionAreCentredAsOneBlock()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 120, 30);
        // In a 120 x 30 button a 10 x 8 picture starts at x = (120 - 10) / 2 = 55 and y = (30 - 8)
        // / 2 = 11, and ends at (64, 18). The probes take the first and last pixel and their
        // neighbours outside.
        button.rg_NormalBitmap = QImage(10, 8, QImage::Format_RGB32);
        button.rg_NormalBitmap.fill(QColor(0, 255, 0));
        host.show();
        // Without caption the image alone is centred.
        QImage shot = button.grab().toImage();
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(55, 11)), qint32(0x00FF00));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(54, 11)), qint32(0xECECEC));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(64, 18)), qint32(0x00FF00));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(65, 18)), qint32(0xECECEC));
        // Left-aligned it starts at the padding; drawn at another size it is stretched.
        button.rg_Centred = 0;
        // At 20 x 20 the picture covers x 5 to 24 from the left padding, and y (30 - 20) / 2 = 5
        // to 24, so (24, 24) is its last pixel and (25, 24) is background.
        button.rg_ImageDrawWidth = 20;
        button.rg_ImageDrawHeight = 20;
        button.rg_Redraw();
        shot = button.grab().toImage();
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(5, 5)), qint32(0x00FF00));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(24, 24)), qint32(0x00FF00));
        QCOMPARE(plat::ui::fromQRgb(shot.pixel(25, 24)), qint32(0xECECEC));
        // A transparent colour leaves those pixels out; image-fill stretches over everything.
        button.rg_TransparentColor = 0x00FF00;
        // The whole picture has the transparent colour, so nothing of it remains and the normal
        // background shows.
        button.rg_Redraw();
        QCOMPARE(pixelAt(button, 10, 10), qint32(0xECECEC));
        // Zero turns the transparent colour off again. Image fill then covers the border as well,
        // so the count is the full 120 x 30.
        button.rg_TransparentColor = 0;
        button.rg_ImageFill = 1;
        button.rg_Redraw();
        shot = button.grab().toImage();
        QCOMPARE(countPixels(shot, shot.rect(), 0x00FF00), 120 * 30);
    }

    void multiLineCaptionCentresEachLine()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 160, 60);
        button.rg_SetCaption(QStringLiteral("短\r\n很长的一行字"));
        // The line break in the caption is what switches the button to multi-line drawing; nothing
        // else sets it here.
        QCOMPARE(button.rg_MultiLine, 1);
        host.show();
        const QImage shot = button.grab().toImage();
        // Two lines one pixel apart, centred on the box; the short one centred over the long one.
        const int h = button.rg_TextHeight;
        // With a text height of 16, for example, the block is 2 x 16 + 1 = 33 pixels high and
        // starts at (60 - 33) / 2 = 13. The lines then take rows 13 to 28 and 30 to 45.
        const int top = (60 - (2 * h + 1)) / 2;
        // Gives the leftmost column with ink in the rows from (included) to to (excluded), or -1
        // if there is none. Columns 0 and 159 are skipped because they hold the border.
        const auto leftmostInk = [&](int from, int to) {
            for (int x = 1; x < 159; ++x)
                for (int y = from; y < to; ++y)
                    if (plat::ui::fromQRgb(shot.pixel(x, y)) != 0xECECEC)
                        return x;
            return -1;
        };
        const int firstLeft = leftmostInk(top, top + h);
        const int secondLeft = leftmostInk(top + h + 1, top + 2 * h + 1);
        QVERIFY(secondLeft > 0);
        // One character stands over six, so the short line is indented by half the width of the
        // five missing characters. A left-aligned first line would start at about the same column
        // as the second.
        QVERIFY2(firstLeft > secondLeft + 30, qPrintable(QStringLiteral("%1 %2").arg(firstLeft).arg(secondLeft)));
        // No ink may lie above or below the two lines. Rows 0 and 59 are left out, again because
        // of the border.
        QCOMPARE(leftmostInk(1, top), -1);
        QCOMPARE(leftmostInk(top + 2 * h + 1, 59), -1);
    }

    // --- hover image -------------------------------------------------------------------------
    void hoverImageIsDerivedOnceAndStays()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        button.rg_NormalBitmap = QImage(6, 6, QImage::Format_RGB32);
        button.rg_NormalBitmap.fill(QColor(100, 100, 100));
        // With the clamped maximum of 255 applied, the grey of 100 ends at full white in every
        // channel.
        button.rg_HoverBrightness = 300;  // clamped to 255
        host.show();
        // Being shown in the normal state derives nothing; the hover bitmap is made only when the
        // hover state is first drawn.
        QVERIFY(button.rg_HoverBitmap.isNull());
        button.rg_VisualState = 1;
        button.rg_Redraw();
        QCOMPARE(button.rg_HoverBitmap.pixel(3, 3), qRgb(255, 255, 255));
        button.rg_NormalBitmap.fill(QColor(1, 2, 3));
        button.rg_Redraw();
        QCOMPARE(button.rg_HoverBitmap.pixel(3, 3), qRgb(255, 255, 255));
    }

    void hoverImageTransforms_data()
    {
        QTest::addColumn<int>("transform");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QRgb>("expected");
        // Source: 4 x 3, a red pixel at (0, 0), black elsewhere but a white centre column.
        QTest::newRow("rotate 90") << 1 << QPoint(2, 0) << qRgb(255, 0, 0);
        QTest::newRow("rotate 180") << 2 << QPoint(3, 2) << qRgb(255, 0, 0);
        QTest::newRow("rotate 270") << 3 << QPoint(0, 3) << qRgb(255, 0, 0);
        QTest::newRow("median keeps the border") << 4 << QPoint(0, 0) << qRgb(255, 0, 0);
        // The 3 x 3 block around (1, 1) holds one red, three white and five black pixels. Even in
        // the red channel only four of nine values are 255, so the median is 0.
        QTest::newRow("median") << 4 << QPoint(1, 1) << qRgb(0, 0, 0);
        // The same block averaged: green and blue are 3 x 255 / 9 = 85, and red has one more 255,
        // giving 4 x 255 / 9 = 113 rounded down, which is 28 + 85.
        QTest::newRow("mean") << 5 << QPoint(1, 1) << qRgb(28 + 85, 85, 85);
    }
    void hoverImageTransforms()
    {
        QFETCH(int, transform);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, expected);
        QImage source(4, 3, QImage::Format_RGB32);
        source.fill(Qt::black);
        source.setPixel(0, 0, qRgb(255, 0, 0));
        for (int y = 0; y < 3; ++y)
            source.setPixel(2, y, qRgb(255, 255, 255));
        const QImage derived = deriveHoverImage(source, 0, transform);
        QCOMPARE(derived.pixel(probe), expected);
        // With neither brightness nor transform there is nothing to derive, and the result is a
        // null image instead of a copy.
        QVERIFY(deriveHoverImage(source, 0, 0).isNull());
    }

    // --- input ----------------------------------------------------------------------------
    void quickDoubleClickFiresClickDoubleClickClick()
    {
        // Time moves only where the test advances this clock, so the double click limit is tested
        // exactly, however slow the machine is.
        testsupport::ManualClock clock;
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        QStringList order;
        button.rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { order << QStringLiteral("clicked"); });
        button.rg_DoubleClicked.bind([&](rg_VelmoraAnNiu1*, qint64) { order << QStringLiteral("double"); });
        host.window.activateWindow();
        button.setFocus();
        // Focus reaches the window asynchronously, so the test waits for it; a quick double click
        // only counts as two presses while the button has the focus.
        QTRY_COMPARE(button.rg_HasFocus, 1);
        const QPoint p(50, 15);
        press(button, p);
        clock.advance(80);
        release(button, p);
        clock.advance(80);
        doubleClick(button, p);
        clock.advance(80);
        release(button, p);
        // The left button fires on the press, not on the release: the first press gives the first
        // click and the double click event gives the second entry. The release after it, coming 80
        // later, makes the button press itself once more, since Qt delivers no second press event
        // in a double click.
        QCOMPARE(order, QStringList({"clicked", "double", "clicked"}));
        QCOMPARE(button.rg_VisualState, 1);

        // Slower than the limit, or without the focus, the second release presses nothing.
        order.clear();
        press(button, p);
        release(button, p);
        doubleClick(button, p);
        // The release comes 600 after the double click event, beyond the limit, so the extra press
        // is not made.
        clock.advance(600);
        release(button, p);
        QCOMPARE(order, QStringList({"clicked", "double"}));
        order.clear();
        // Only the button's own flag is cleared. The clock stands still during this sequence, so
        // the missing focus is the only thing left that can hold back the last click.
        button.rg_HasFocus = 0;
        press(button, p);
        release(button, p);
        doubleClick(button, p);
        release(button, p);
        QCOMPARE(order, QStringList({"clicked", "double"}));
    }

    void handlersMayCloseTheirButton()
    {
        // The clock is never advanced here, so the release after the double click always counts as
        // quick.
        testsupport::ManualClock clock;
        Host host;
        host.show();
        // A handler that deletes the button it was fired by: the button touches nothing of
        // itself afterwards.
        auto makeButton = [&] {
            // Allocated on the heap because the handlers delete it. The check box derives from the
            // button, so one helper serves both the plain and the group cases.
            auto* b = new rg_VelmoraXuanZhongKuang1;
            host.place(*b, 0, 0, 102, 30);
            return b;
        };
        const QPoint p(50, 15);

        // The second press of a quick double click, made by its release.
        QPointer<rg_VelmoraAnNiu1> button = makeButton();
        int clicks = 0;
        button->rg_Clicked.bind([&](rg_VelmoraAnNiu1* b, qint64) {
            if (++clicks == 2)
                delete b;
        });
        // Set by hand in place of real focus, without which the release would make no second
        // press.
        button->rg_HasFocus = 1;
        press(*button, p);
        release(*button, p);
        doubleClick(*button, p);
        release(*button, p);
        QCOMPARE(clicks, 2);
        QVERIFY(button.isNull());

        // The group's event for a radio member.
        rg_VelmoraXuanZhongKuangChanXuanLei1 group;
        button = makeButton();
        group.addMember(static_cast<rg_VelmoraXuanZhongKuang1*>(button.data()));
        bool clicked = false;
        // The click normally follows the group's event on the same press. Here the group's handler
        // has deleted the box by then, so the click must not be fired any more.
        button->rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { clicked = true; });
        group.rg_MemberChecked.bind(
            [&](rg_VelmoraXuanZhongKuangChanXuanLei1*, qint64, rg_VelmoraXuanZhongKuang1* box, qint32) { delete box; });
        press(*button, p);
        QVERIFY(button.isNull());
        QVERIFY(!clicked);
        // The group still answers after its only member was deleted: nothing is checked, which
        // gives 0.
        QCOMPARE(group.rg_GetCheckedIndex(), 0);

        // The entered event of a first move, and a vetoing check handler.
        button = makeButton();
        bool moved = false;
        button->rg_MouseMoved.bind([&](rg_VelmoraAnNiu1*, qint64, qint32, qint32, qint32) { moved = true; });
        // The entered event is fired before the moved event of the same mouse move, so after the
        // delete the moved handler must not run.
        button->rg_MouseEntered.bind([&](rg_VelmoraAnNiu1* b, qint64) { delete b; });
        move(*button, p);
        QVERIFY(button.isNull());
        QVERIFY(!moved);
        button = makeButton();
        // The handler answers with a veto after deleting the button, and restoring the old check
        // state would write to a destroyed object.
        button->rg_CheckChanging.bind([&](rg_VelmoraAnNiu1* b, qint64) {
            delete b;
            return 1;
        });
        press(*button, p);
        QVERIFY(button.isNull());
    }

    void pressTogglesAndCanBeVetoed()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        int clicks = 0;
        qint32 seen = -1;
        qint32 veto = 0;
        button.rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { ++clicks; });
        button.rg_CheckChanging.bind([&](rg_VelmoraAnNiu1* b, qint64) {
            // The check state is already toggled when this handler runs, so it sees the new value;
            // any veto has to undo the toggle afterwards.
            seen = b->rg_Checked;
            return veto;
        });
        press(button, QPoint(5, 5));
        QCOMPARE(button.rg_VisualState, 2);
        QCOMPARE(seen, 1);
        QCOMPARE(button.rg_Checked, 1);  // every button toggles, check mode or not
        release(button, QPoint(5, 5));
        QCOMPARE(clicks, 1);
        // On the second press the handler sees 0, the toggled value. The veto then puts the check
        // back to 1, sets the rest state instead of the pressed one, and suppresses the click.
        veto = 1;
        press(button, QPoint(5, 5));
        QCOMPARE(seen, 0);
        QCOMPARE(button.rg_Checked, 1);
        QCOMPARE(button.rg_VisualState, 0);
        QCOMPARE(clicks, 1);
    }

    void disabledButtonOnlyReportsKeys()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        int events = 0;
        QList<int> keys;
        button.rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { ++events; });
        button.rg_DoubleClicked.bind([&](rg_VelmoraAnNiu1*, qint64) { ++events; });
        button.rg_RightClicked.bind([&](rg_VelmoraAnNiu1*, qint64) { ++events; });
        // The comma expression counts the call and returns 0, which is no veto.
        button.rg_CheckChanging.bind([&](rg_VelmoraAnNiu1*, qint64) { return ++events, 0; });
        button.rg_MouseEntered.bind([&](rg_VelmoraAnNiu1*, qint64) { ++events; });
        button.rg_MouseMoved.bind([&](rg_VelmoraAnNiu1*, qint64, qint32, qint32, qint32) { ++events; });
        button.rg_KeyDown.bind([&](rg_VelmoraAnNiu1*, qint64, qint32 k, qint32 m) { keys << k << m; });
        // The button is disabled through its own state only. For Qt the widget stays enabled and
        // goes on receiving events, which is why keys can still be reported.
        button.rg_VisualState = 3;
        const QPoint p(5, 5);
        move(button, p);
        press(button, p);
        release(button, p);
        doubleClick(button, p);
        release(button, p);
        press(button, p, Qt::RightButton);
        release(button, p, Qt::RightButton);
        QCOMPARE(events, 0);
        QCOMPARE(button.rg_VisualState, 3);
        QCOMPARE(button.rg_Checked, 0);
        // A move that is ignored must not start the poll either, or its tick could end the
        // disabled state.
        QVERIFY(!button.isTimerRunning(rg_VelmoraAnNiu1::LeavePollTimer));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        QApplication::sendEvent(&button, &key);
        // Qt::Key_A has the value of the capital 'A', so the handler gets that and not the "a" of
        // the event text. Key and modifiers are stored as a pair, so one event gives two entries.
        QCOMPARE(keys, QList<int>({'A', plat::ui::ModCtrl}));
    }

    void rightClickFiresOnRelease()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        int right = 0;
        button.rg_SetRightClickedHandler([&](rg_VelmoraAnNiu1*, qint64) { ++right; }, nullptr);
        press(button, QPoint(5, 5), Qt::RightButton);
        // The right button also shows the pressed look, but its event waits for the release,
        // unlike the left button's click.
        QCOMPARE(button.rg_VisualState, 2);
        QCOMPARE(right, 0);
        release(button, QPoint(5, 5), Qt::RightButton);
        QCOMPARE(button.rg_VisualState, 1);
        QCOMPARE(right, 1);
        QCOMPARE(button.rg_Checked, 0);  // the right button toggles nothing
        // A null handler removes the earlier one, so the count stays at 1 below.
        button.rg_SetRightClickedHandler(nullptr, nullptr);
        press(button, QPoint(5, 5), Qt::RightButton);
        release(button, QPoint(5, 5), Qt::RightButton);
        QCOMPARE(right, 1);
    }

    void hoverThenLeaveWithinOneTick()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 20, 20, 102, 30);
        host.show();
        // The move below is at (10, 10) inside the button while the cursor reads (520, 320), which
        // fits a button starting at (510, 310). Its 102 x 30 pixels then reach to (612, 340),
        // exactly where the first cursor step of (92, 20) leads; one pixel more is outside.
        QPoint cursor(520, 320);
        // Captured by reference, so each later change of cursor is what the next poll reads.
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        int entered = 0, left = 0;
        button.rg_MouseEntered.bind([&](rg_VelmoraAnNiu1*, qint64) { ++entered; });
        button.rg_MouseLeft.bind([&](rg_VelmoraAnNiu1*, qint64) { ++left; });
        move(button, QPoint(10, 10));
        QCOMPARE(button.rg_VisualState, 1);
        QCOMPARE(entered, 1);
        QCOMPARE(pixelAt(button, 50, 3), qint32(0xFBF1E5));
        // Entering starts a repeating check of the cursor position, so leaving is noticed without
        // relying on a mouse event.
        QCOMPARE(button.timerInterval(rg_VelmoraAnNiu1::LeavePollTimer), 50);
        // Still over the button (its edges count as inside): nothing happens.
        cursor += QPoint(92, 20);
        QVERIFY(button.fireTimerForTesting(rg_VelmoraAnNiu1::LeavePollTimer));
        QCOMPARE(left, 0);
        QCOMPARE(button.rg_VisualState, 1);
        // Gone, with no mouse message at all: the next tick restores the rest state.
        cursor += QPoint(1, 0);
        QVERIFY(button.fireTimerForTesting(rg_VelmoraAnNiu1::LeavePollTimer));
        QCOMPARE(left, 1);
        QCOMPARE(button.rg_VisualState, 0);
        QCOMPARE(pixelAt(button, 50, 3), qint32(0xECECEC));
        QCOMPARE(pixelAt(button, 0, 15), qint32(0xC0C0C0));
        // The tick that noticed the leave also stopped the timer, so there is nothing to fire, and
        // the leave is reported once.
        QVERIFY(!button.fireTimerForTesting(rg_VelmoraAnNiu1::LeavePollTimer));
        QCOMPARE(left, 1);
        QCOMPARE(entered, 1);
    }

    void hoverDelayWaitsForTheCursorToRest()
    {
        testsupport::ManualClock clock;
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        host.show();
        int entered = 0;
        button.rg_MouseEntered.bind([&](rg_VelmoraAnNiu1*, qint64) { ++entered; });
        button.rg_HoverDelay = 300;
        move(button, QPoint(10, 10));
        // The first move only notes the position; 0 means that no resting period has begun.
        QCOMPARE(button.rg_HoverSince, qint64(0));
        move(button, QPoint(11, 10));  // the resting period starts
        clock.advance(200);
        move(button, QPoint(12, 10));  // moved: it starts again
        // It is 501 since the move to (11, 10) but 301 since the last change of position, and only
        // the latter counts against the delay of 300. Passing time alone reports nothing; the next
        // move to the same place does.
        clock.advance(301);
        QCOMPARE(entered, 0);
        move(button, QPoint(12, 10));
        QCOMPARE(entered, 1);
        // -1 marks the entry as reported, so later moves over the button do not report it again.
        QCOMPARE(button.rg_HoverSince, qint64(-1));
        clock.advance(1000);
        move(button, QPoint(12, 10));
        QCOMPARE(entered, 1);
    }

    void redrawOnlyWhenNeeded()
    {
        Host host;
        rg_VelmoraAnNiu1 button;
        host.place(button, 0, 0, 102, 30);
        button.rg_SetCaption(QStringLiteral("x"));
        QCOMPARE(button.drawCount(), 0);  // nothing before the first shown notification
        host.show();
        // How often showing draws is left open, so the count after it serves as the base for the
        // checks below.
        const int drawn = button.drawCount();
        QVERIFY(drawn > 0);
        // Setting the value it already has draws nothing. A real change draws once, immediately,
        // without waiting for the event loop.
        button.rg_SetChecked(0);
        QCOMPARE(button.drawCount(), drawn);
        button.rg_SetChecked(1);
        QCOMPARE(button.drawCount(), drawn + 1);
        // With automatic redraw off, a new caption is stored but the picture stays as it is until
        // someone asks for a redraw.
        button.rg_AutoRedraw = 0;
        button.rg_SetCaption(QStringLiteral("y"));
        QCOMPARE(button.drawCount(), drawn + 1);
    }

    void fontTextBeforeCreationIsAppliedAtCreation()
    {
        Host host;
        rg_VelmoraAnNiu1 small, large;
        // The second value is the size and the third the bold flag, as the checks on text height
        // and font below bear out.
        small.rg_SetFontText(QStringLiteral("微软雅黑, 9, 0, 0, 0, 0, 0"));
        large.rg_SetFontText(QStringLiteral("微软雅黑, 20, 1, 0, 0, 0, 0"));
        // Nothing is measured before the window exists, so the text height is still 0.
        QCOMPARE(large.rg_TextHeight, 0);
        host.place(small, 0, 0, 100, 30);
        host.place(large, 0, 40, 100, 30);
        QVERIFY(large.rg_TextHeight > small.rg_TextHeight);
        QVERIFY(large.font().bold());
        QCOMPARE(large.rg_FontText, QStringLiteral("微软雅黑, 20, 1, 0, 0, 0, 0"));
    }

    // --- radio group ---------------------------------------------------------------------------
    void radioGroupChecksOneMember()
    {
        Host host;
        rg_VelmoraXuanZhongKuangChanXuanLei1 group;
        QCOMPARE(group.rg_GetCheckedIndex(), 0);
        // An array keeps the boxes at fixed addresses, which the group needs because it is given
        // pointers to them.
        std::array<rg_VelmoraXuanZhongKuang1, 4> boxes;
        for (int i = 0; i < 4; ++i) {
            host.place(boxes[size_t(i)], 0, 30 * i, 100, 24);
            group.addMember(&boxes[size_t(i)]);
            // Joining the group is what turns a check box into a radio button.
            QCOMPARE(boxes[size_t(i)].rg_RadioStyle, 1);
        }
        host.show();
        QCOMPARE(group.rg_GetCheckedIndex(), 0);  // none checked
        QStringList order;
        group.rg_MemberChecked.bind(
            [&](rg_VelmoraXuanZhongKuangChanXuanLei1*, qint64, rg_VelmoraXuanZhongKuang1* box, qint32 index) {
                QCOMPARE(box, &boxes[2]);
                order << QStringLiteral("member %1").arg(index);
            });
        boxes[2].rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { order << QStringLiteral("clicked"); });
        boxes[2].rg_CheckChanging.bind([&](rg_VelmoraAnNiu1* b, qint64) {
            order << QStringLiteral("changing %1").arg(b->rg_Checked);
            return 0;
        });
        // Checked directly, so that the press on box 2 has another member to uncheck.
        boxes[1].rg_SetChecked(1);
        press(boxes[2], QPoint(5, 5));
        release(boxes[2], QPoint(5, 5));
        QList<int> states;
        for (auto& b : boxes)
            states << b.rg_Checked;
        QCOMPARE(states, QList<int>({0, 0, 1, 0}));
        QCOMPARE(group.rg_GetCheckedIndex(), 2);
        // One press runs the whole chain: the box toggles, its check handler may veto, the group
        // unchecks the others and reports the member, and the click comes last.
        QCOMPARE(order, QStringList({"changing 1", "member 2", "clicked"}));

        // Pressing the checked member keeps it checked.
        order.clear();
        press(boxes[2], QPoint(5, 5));
        // The toggle first turns the checked box off, as the handler sees, and the group then
        // checks it again. That is how a radio member cannot be switched off by pressing it.
        QCOMPARE(order, QStringList({"changing 0", "member 2", "clicked"}));
        QCOMPARE(boxes[2].rg_Checked, 1);

        // A veto leaves the group alone.
        order.clear();
        boxes[0].rg_CheckChanging.bind([&](rg_VelmoraAnNiu1*, qint64) { return 1; });
        boxes[0].rg_Clicked.bind([&](rg_VelmoraAnNiu1*, qint64) { order << QStringLiteral("clicked 0"); });
        press(boxes[0], QPoint(5, 5));
        QCOMPARE(boxes[0].rg_Checked, 0);
        QCOMPARE(boxes[2].rg_Checked, 1);
        // The veto ends the press before the group is told, so neither its event nor the click is
        // fired.
        QVERIFY(order.isEmpty());

        // A box that is no member unchecks them all and reports -1.
        rg_VelmoraXuanZhongKuang1 stranger;
        // Replaces the earlier handler, which expects box 2 and would fail for the stranger.
        group.rg_MemberChecked.bind([&](rg_VelmoraXuanZhongKuangChanXuanLei1*, qint64, rg_VelmoraXuanZhongKuang1*,
                                        qint32 index) { order << QStringLiteral("member %1").arg(index); });
        group.rg_CheckMember(&stranger);
        QCOMPARE(order, QStringList({"member -1"}));
        QCOMPARE(boxes[2].rg_Checked, 0);
        QCOMPARE(group.rg_GetCheckedIndex(), 0);
        // A null box is ignored: no event is added to the one already recorded.
        group.rg_CheckMember(nullptr);
        QCOMPARE(order.size(), 1);
        // The first member checked also gives 0.
        boxes[0].rg_SetChecked(1);
        QCOMPARE(group.rg_GetCheckedIndex(), 0);
        // rg_SetChecked does not apply the one-of-many rule. Box 0 stays checked beside box 3, and
        // the lowest checked index is reported. A result of 0 can therefore mean the first member
        // or none at all.
        boxes[3].rg_SetChecked(1);
        QCOMPARE(group.rg_GetCheckedIndex(), 0);
    }

    void groupAndMembersOutliveEachOther()
    {
        Host host;
        // Held by pointers so that the test chooses when each one is destroyed.
        auto group = std::make_unique<rg_VelmoraXuanZhongKuangChanXuanLei1>();
        auto first = std::make_unique<rg_VelmoraXuanZhongKuang1>();
        rg_VelmoraXuanZhongKuang1 second;
        group->addMember(first.get());
        group->addMember(&second);
        first.reset();
        second.rg_Checked = 1;
        // A destroyed member keeps its place in the numbering: the second box is still index 1,
        // not 0.
        QCOMPARE(group->rg_GetCheckedIndex(), 1);
        group->rg_CheckMember(&second);
        QCOMPARE(second.rg_Checked, 1);
        group.reset();
        // The group clears the pointer in its remaining members when it is destroyed, so a later
        // press cannot reach it.
        QCOMPARE(second.rg_RadioGroup, nullptr);
        second.rg_RadioStyle = 1;
        host.place(second, 0, 0, 60, 20);
        press(second, QPoint(3, 3));  // no group any more: only the toggle
        // With no group to check it again, the press simply toggles the box from 1 to 0.
        QCOMPARE(second.rg_Checked, 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestButton)
#include "tst_button.moc"
