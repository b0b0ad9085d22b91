/*
 * Paints a button that can also act as a check box or radio button, and turns mouse, key and timer
 * notifications into events. Setters change fields and then call rg_Redraw, which resolves one
 * drawing state to colours and a picture and lays out glyph, picture and caption. Input handlers
 * move rg_VisualState between normal, hover and pressed; a left click fires on the press, not on
 * the release. SVG bytes are kept beside the bitmaps rendered from them, because rendering needs a
 * window: onCreated renders what was set earlier, and onShown allows the first drawing.
 */
#include "controls/button.h"

#include "config/ui_caches.h"
#include "controls/check_box.h"
#include "controls/radio_group.h"
#include "platform/clock.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "util/colors.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/icon_cache.h"
#include "util/ui/text_measure.h"

#include <QPointer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

// Outside any namespace, as the resource initialiser requires; a static library keeps its
// resources only when they are registered.
static void initBitmapResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(bitmaps);
        done = true;
    }
}

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;
using plat::ui::NoColor;

namespace {

constexpr qint32 GlyphPenHover = 0x6666FF;
constexpr qint32 GlyphPenNormal = 0xAD9EB1;
constexpr qint32 GlyphFill = 0x6666FF;
constexpr qint32 White = 0xFFFFFF;

// The four radio icons per pixel size, rendered once for the whole run: unchecked, unchecked
// hovered, checked, checked hovered.
struct RadioGlyphs {
    bool rendered = false;
    std::array<QImage, 4> icons;
};

// The pointer returned leads into the static cache and stays valid for the run, because the vector
// gets its full size at once and never grows.
const QImage* radioGlyph(int size, bool checked, bool hover)
{
    // A size outside the table draws no glyph rather than reading past it.
    if (size <= 0 || size >= rg_VelmoraAnNiu1::GlyphCacheSize)
        return nullptr;
    static std::vector<RadioGlyphs> cache(rg_VelmoraAnNiu1::GlyphCacheSize);
    RadioGlyphs& entry = cache[size_t(size)];
    if (!entry.rendered) {
        // Set before rendering, so a size whose icons fail to render is not tried again at each
        // drawing.
        entry.rendered = true;
        for (int k = 0; k < 4; ++k)
            entry.icons[size_t(k)] = plat::ui::imageFromBytes(rg_RenderSvgResourceIcon(529 + k, size, size, true));
    }
    // Checked and hovered gives index 2 + 1 = 3, the icon rendered from resource 532.
    return &entry.icons[size_t((checked ? 2 : 0) + (hover ? 1 : 0))];
}

// A transparent colour takes precedence over the picture's own alpha. Since 0 means no such
// colour, black cannot be used as one.
void drawPicture(plat::ui::Canvas& canvas, int x, int y, const QImage& image, int w, int h, qint32 transparent)
{
    if (transparent != 0)
        canvas.drawImageKeyed(x, y, image, transparent, w, h);
    else if (image.hasAlphaChannel())
        canvas.drawImageAlpha(x, y, image, w, h);
    else
        canvas.drawImage(x, y, image, w, h);
}

}  // namespace

// Brightness wins over the transform. With neither, or with an unknown transform, the result is a
// null image and chooseStateImage falls back to the normal picture.
QImage deriveHoverImage(const QImage& normal, qint32 brightness, qint32 transform)
{
    if (normal.isNull() || normal.width() == 0)
        return QImage();
    const bool alpha = normal.hasAlphaChannel();
    QImage source = normal.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (brightness != 0)
        return plat::ui::brightened(source, brightness);
    switch (transform) {
    case 1:
    case 2:
    case 3:
        // 1, 2 and 3 turn the picture by 90, 180 and 270 degrees; the odd ones swap its width and
        // height.
        return source.transformed(QTransform().rotate(90.0 * transform));
    case 4:
        return plat::ui::filteredByNeighbours(source, plat::ui::NeighbourFilter::Median);
    case 5:
        return plat::ui::filteredByNeighbours(source, plat::ui::NeighbourFilter::Mean);
    default:
        return QImage();
    }
}

rg_VelmoraAnNiu1::rg_VelmoraAnNiu1(QWidget* parent) : plat::ui::Control(parent)
{
    // The caption's font until a font text is applied.
    setFontDescription(defaultFontDescription());
}

rg_VelmoraAnNiu1::~rg_VelmoraAnNiu1() = default;

// --- captions, fonts, tooltips --------------------------------------------------------------

void rg_VelmoraAnNiu1::rg_SetCaption(const QString& caption)
{
    m_caption = caption;
    // A line feed alone decides this; a text with just a carriage return is still drawn as a
    // single line.
    rg_MultiLine = caption.contains(QLatin1Char('\n')) ? 1 : 0;
    rg_Redraw();
}

// Before the window exists the text is merely remembered; onCreated passes it to rg_ApplyFont
// later.
void rg_VelmoraAnNiu1::rg_SetFontText(const QString& fontText)
{
    if (hasWindow())
        rg_ApplyFont(fontText, 0, 0);
    else
        rg_FontText = fontText;
}

// An empty font text keeps the current font but still measures the height and may rebuild the
// pictures.
void rg_VelmoraAnNiu1::rg_ApplyFont(const QString& fontText, qint32 noRedraw, qint32 forceImages)
{
    if (!fontText.isEmpty()) {
        setFontDescription(fontText);
        rg_FontText = fontText;
    }
    // Must precede the rebuild: stateImageRender takes the icon size from this height when no full
    // image size is set.
    rg_TextHeight = rg_GetCachedTextHeight(this, rg_TextHeightSample, rg_FontText);
    // With both image dimensions set the icons do not depend on the font, so they are rendered
    // again only when forced.
    if (rg_ImageWidth == 0 || rg_ImageHeight == 0 || forceImages)
        rg_RebuildImages(1);
    if (!noRedraw)
        rg_Redraw();
}

void rg_VelmoraAnNiu1::rg_SetTipText(const QString& text)
{
    setTipText(text);
    // Kept here as well so that rg_CopyFrom can hand it on.
    rg_TipText = text;
}

// Sets the mark without firing rg_CheckChanging or rg_Clicked and without telling the radio group;
// leftPress does those.
void rg_VelmoraAnNiu1::rg_SetChecked(qint32 checked)
{
    if (checked == rg_Checked)
        return;
    rg_Checked = checked;
    rg_Redraw();
}

// --- colours -------------------------------------------------------------------------------

void rg_VelmoraAnNiu1::rg_SetThemeColor(qint32 color)
{
    rg_ApplyThemeColor(color);
    rg_Redraw();
}

// Derives the palette from one colour by keeping its hue and saturation and replacing the
// lightness: 229 for backgrounds, 180 for the progress bar. It does not redraw, so a caller can
// change more before drawing once.
void rg_VelmoraAnNiu1::rg_ApplyThemeColor(qint32 color)
{
    const QList<qint32> hsl = rg_ColorToHsl(color);
    const qint32 pale = rg_HslToColor(hsl[0], hsl[1], 229);
    rg_BackColors[0] = pale;
    // Depends on the caption at this moment: set the caption first, as a later rg_SetCaption does
    // not choose again.
    rg_BackColors[1] = m_caption.isEmpty() ? White : pale;
    rg_TextColors[0] = color;
    rg_BorderColors[0] = color;
    rg_BorderColors[1] = color;
    rg_ProgressColor = rg_HslToColor(hsl[0], hsl[1], 180);
    if (rg_CheckMode)
        rg_BackColors[2] = White;
}

void rg_VelmoraAnNiu1::rg_SetBackColor(qint32 color)
{
    // Overwrites the slot of every state, including those rg_ApplyThemeColor filled; the progress
    // colour stays.
    rg_BackColors.fill(color);
    rg_Redraw();
}

void rg_VelmoraAnNiu1::rg_SetBorderColor(qint32 color)
{
    rg_BorderColors.fill(color);
    rg_Redraw();
}

void rg_VelmoraAnNiu1::rg_SetPaleGreenColors()
{
    // Border and background get the same colour, so the frame disappears into the button.
    rg_BackColors.fill(0xF4FFF4);
    rg_BorderColors.fill(0xF4FFF4);
    rg_Redraw();
}

// The order of the two tests matters: the parent's colour may itself be the button-face code,
// which the second test then resolves. The mask drops the top byte, so 0x01123456 becomes
// 0x123456.
qint32 rg_VelmoraAnNiu1::resolveCode(qint32 code) const
{
    if (code == plat::ui::ColorParentBackground)
        code = rg_ParentBackColor;
    if (code == plat::ui::ColorButtonFace)
        code = plat::ui::ButtonFaceColor;
    return code & 0x00FFFFFF;
}

// Each colour is looked up in three steps: the slot of the state, then slot 0, then a fixed
// default.
rg_VelmoraAnNiu1::Colors rg_VelmoraAnNiu1::resolvedColors(int s) const
{
    constexpr qint32 Same = plat::ui::ColorControlDefault;
    Colors c{};
    qint32 back = rg_BackColors[size_t(s)];
    if (back == Same)
        back = rg_BackColors[0];
    c.back = back == Same ? 0xECECEC : resolveCode(back);

    // While progress is shown the caption keeps the colour of slot 0 in every state.
    qint32 text = rg_ProgressPercent > 0 ? rg_TextColors[0] : rg_TextColors[size_t(s)];
    if (text == Same)
        text = rg_TextColors[0];
    c.text = text == Same ? 0 : resolveCode(text);

    qint32 border = rg_BorderColors[size_t(s)];
    if (border == Same)
        border = rg_BorderColors[0];
    // Falls back to the caption colour just resolved, so the text must be settled before the
    // border.
    c.border = border == Same ? c.text : resolveCode(border);
    return c;
}

// Goes through drawingState, so a checked button reports its pressed background; the check glyph's
// inner outline relies on that.
qint32 rg_VelmoraAnNiu1::backgroundColor() const { return resolvedColors(drawingState()).back; }

// --- images --------------------------------------------------------------------------------

void rg_VelmoraAnNiu1::rg_SetImageSize(qint32 size)
{
    rg_ImageWidth = size;
    // The first call makes the picture square: 16 gives 16 by 16. After that the height stays, so
    // a later 20 gives 20 by 16.
    if (rg_ImageHeight == 0)
        rg_ImageHeight = size;
    if (hasWindow())
        rg_RebuildImages(0);
}

void rg_VelmoraAnNiu1::rg_SetImageHeight(qint32 height)
{
    rg_ImageHeight = height;
    if (rg_ImageWidth == 0)
        rg_ImageWidth = height;
    if (hasWindow())
        rg_RebuildImages(0);
}

void rg_VelmoraAnNiu1::rg_SetImageFromResource(qint32 resourceId)
{
    // The bytes are kept so the icon can be rendered again at another size. Without a window
    // nothing is rendered now, and onCreated catches up.
    rg_ImageData[0] = svgResourceBytes(resourceId);
    rg_BuildStateImage(rg_ImageData[0], rg_NormalBitmap, 0);
}

// Sets the normal picture directly and leaves rg_ImageData alone: icon bytes still held in slot 0
// would replace this picture at the next rg_RebuildImages.
void rg_VelmoraAnNiu1::rg_SetBitmapFromResource(qint32 resourceId)
{
    // Must come before the path is opened, or the resource is not found in a static build.
    initBitmapResources();
    // Bitmap resources are compiled in under ":/bitmaps/<id>.bmp"; an unknown id gives no image.
    rg_NormalBitmap = resourceId > 0 ? QImage(QStringLiteral(":/bitmaps/%1.bmp").arg(resourceId)) : QImage();
    rg_Redraw();
}

void rg_VelmoraAnNiu1::rg_BuildStateImage(QByteArray& source, QImage& target, qint32 noRedraw)
{
    // A rendered icon brings its own alpha or an opaque background, so a colour key left from an
    // earlier picture must not punch holes in it.
    rg_TransparentColor = 0;
    if (hasWindow()) {
        const StateImageRender render = stateImageRender();
        target = plat::ui::imageFromBytes(rg_RenderSvgIconCached(
            0, source, render.pixels.width(), render.pixels.height(), render.format, true, render.background));
    }
    if (!noRedraw)
        rg_Redraw();
}

rg_VelmoraAnNiu1::StateImageRender rg_VelmoraAnNiu1::stateImageRender() const
{
    StateImageRender render;
    // A colour for the icon makes an opaque picture on that colour; otherwise it keeps its
    // transparency.
    render.format = rg_IconColor != 0 ? 1 : 0;
    render.background = rg_IconColor;
    // If either dimension is 0, the text height serves for both and the icon follows the font.
    render.pixels = rg_ImageWidth != 0 && rg_ImageHeight != 0 ? svgIconPixelSize(rg_ImageWidth, rg_ImageHeight, false)
                                                              : svgIconPixelSize(rg_TextHeight, rg_TextHeight, true);
    return render;
}

void rg_VelmoraAnNiu1::rg_RebuildImages(qint32 noRedraw)
{
    // The order must match the slots of rg_ImageData, which the loop pairs by index.
    QImage* targets[4] = {&rg_NormalBitmap, &rg_HoverBitmap, &rg_PressedBitmap, &rg_DisabledBitmap};
    for (size_t i = 0; i < 4; ++i) {
        // States without icon bytes keep their bitmap, such as one loaded from a bitmap resource
        // or a derived hover picture. The 1 suppresses a drawing per picture; one follows at the
        // end.
        if (!rg_ImageData[i].isEmpty())
            rg_BuildStateImage(rg_ImageData[i], *targets[i], 1);
    }
    if (!noRedraw)
        rg_Redraw();
}

const QImage& rg_VelmoraAnNiu1::chooseStateImage(int s)
{
    // If nothing can be derived the hover picture stays null, is tried again at the next drawing,
    // and the normal one is used below.
    if (s == Hover && rg_HoverBitmap.isNull() && !rg_NormalBitmap.isNull()) {
        // Derived once; it stays when the normal picture changes later.
        rg_HoverBitmap = deriveHoverImage(rg_NormalBitmap, rg_HoverBrightness, rg_HoverImageTransform);
    }
    const QImage* chosen = &rg_NormalBitmap;
    switch (s) {
    case Hover:
        chosen = &rg_HoverBitmap;
        break;
    case Pressed:
        chosen = &rg_PressedBitmap;
        break;
    case Disabled:
        chosen = &rg_DisabledBitmap;
        break;
    default:
        break;
    }
    // The normal picture may be null too, so the caller must test the result.
    if (chosen->isNull() || chosen->width() == 0)
        chosen = &rg_NormalBitmap;
    return *chosen;
}

// --- drawing -------------------------------------------------------------------------------

int rg_VelmoraAnNiu1::drawingState() const
{
    int s = rg_VisualState;
    if (s < Normal || s > Disabled)
        s = Normal;  // a state no owner should write: drawn as normal rather than read past the quads
    // A checked button looks pressed at rest and under the cursor, while a disabled one keeps its
    // own look. rg_VisualState is not changed, so the mouse handlers still see the real state.
    if (rg_CheckMode && rg_Checked && (s == Normal || s == Hover))
        s = Pressed;
    return s;
}

void rg_VelmoraAnNiu1::rg_DrawCheckGlyph(qint32 left, qint32 top, qint32 size, bool checked, bool hover)
{
    if (size <= 0)
        return;
    plat::ui::Canvas& c = canvas();
    if (rg_RadioStyle) {
        if (const QImage* icon = radioGlyph(size, checked, hover))
            c.drawImageAlpha(left, top, *icon);
        return;
    }
    const qint32 background = backgroundColor();
    c.setPen(hover ? GlyphPenHover : GlyphPenNormal);
    c.setBrush(White);
    c.rectangle(left, top, left + size, top + size);
    if (checked) {
        // Inset of the inner square on each side, cut to whole pixels: 2 at scale 1, 2 at 1.25, 3
        // at 1.5.
        const int d = int(std::trunc(2 * plat::ui::scaleFactor()));
        c.setPen(background);
        c.setBrush(GlyphFill);
        c.rectangle(left + d, top + d, left + size - d, top + size - d);
    }
}

// Paints everything anew in a fixed order: background, border, progress, glyph or picture,
// caption. Later parts cover earlier ones, so the order decides what stays visible.
void rg_VelmoraAnNiu1::rg_Redraw()
{
    // Makes it harmless for setters to call this before the window is created or shown, or while
    // automatic drawing is off.
    if (!rg_Shown || !rg_AutoRedraw || !hasWindow())
        return;
    const int W = width(), H = height();
    if (W <= 0 || H <= 0)
        return;
    ++m_drawCount;
    const int s = drawingState();
    const Colors colors = resolvedColors(s);
    plat::ui::Canvas& c = canvas();

    c.clearClip();
    c.clear(colors.back);

    // A glyph replaces the picture entirely; the two are never drawn together.
    const bool glyphMode = rg_CheckMode && rg_GlyphStyle != 0;
    const QImage* image = nullptr;
    int imageWidth = 0;
    if (!glyphMode) {
        image = &chooseStateImage(s);
        if (image->isNull())
            image = nullptr;
        else
            imageWidth = rg_ImageDrawWidth != 0 ? rg_ImageDrawWidth : image->width();
    }

    // In this mode the picture covers the button, and border, progress and caption are left out.
    // Without a picture the plain background is presented.
    if (rg_ImageFill) {
        if (image)
            drawPicture(c, 0, 0, *image, W, H, rg_TransparentColor);
        present();
        return;
    }

    c.setPen(colors.border);
    c.setBrush(NoColor);
    c.rectangle(0, 0, W, H);

    if (rg_ProgressPercent > 0) {
        // With W = 102 and 50 percent, fill is 50 and the bar runs from 1 to 51, inside the
        // border. The 64-bit product cannot overflow, and values far above 100 are capped at W +
        // 1.
        const qint64 fill = qint64(rg_ProgressPercent) * (W - 2) / 100;
        c.fillRect(1, 1, int(std::min<qint64>(1 + fill, W + 1)), H - 1, rg_ProgressColor & 0x00FFFFFF);
    }

    QStringList lines;
    QList<qint32> lineWidths, lineHeights;
    qint32 tw = 0, th = 0;
    // Both branches yield the caption's width and height. The multi-line one also fills three
    // lists that the drawing loop below reads by the same index.
    if (rg_MultiLine) {
        tw =
            rg_MeasureMultiLineText(this, rg_FontText, lines, lineWidths, lineHeights, th, rg_ScaleByDpi(1), m_caption);
    } else {
        tw = rg_GetCachedTextWidth(this, m_caption, rg_FontText);
        th = rg_GetCachedTextHeight(this, m_caption, rg_FontText);
    }

    const int gap = rg_ScaleByDpi(rg_ImageGap);
    const int padding = rg_ScaleByDpi(rg_LeftPadding);
    int size = 0;
    // Style 1 follows the button's height, style 2 the caption's, or the font's line height if the
    // caption has none. Another style leaves 0 and draws no glyph.
    if (glyphMode && rg_GlyphStyle == 1)
        size = H - gap;
    else if (glyphMode && rg_GlyphStyle == 2)
        size = th != 0 ? th : rg_TextHeight;
    else if (!glyphMode)
        size = imageWidth;
    // A box too small for its glyph has none (and lays out as without one).
    if (size < 0)
        size = 0;

    int x = 0;
    if (size != 0) {
        // Centring treats glyph or picture, gap and caption as one block: W = 200, caption 60,
        // size 20 and gap 4 give x = 58, and the caption starts at 82. Without a caption the gap
        // is not counted, and the padding is the least x when the block is too wide.
        if (!rg_Centred)
            x = padding;
        else
            x = std::max((W - (tw != 0 ? gap : 0) - tw - size) / 2, padding);
        if (glyphMode) {
            // Hover is read from rg_VisualState rather than s, because drawingState reports a
            // checked button under the cursor as pressed.
            rg_DrawCheckGlyph(x, (H - size) / 2, size, rg_Checked != 0, rg_VisualState == Hover);
        } else if (image) {
            // A draw height of 0 stands for the picture's own height, which the centring needs as
            // a number.
            const int h = rg_ImageDrawHeight != 0 ? rg_ImageDrawHeight : image->height();
            drawPicture(c, x, (H - h) / 2, *image, rg_ImageDrawWidth, rg_ImageDrawHeight, rg_TransparentColor);
        }
    }

    if (tw != 0) {
        int left;
        if (size != 0)
            left = x + size + gap;
        else if (!rg_Centred)
            left = padding;
        else
            left = std::max((W - tw) / 2, padding);
        int top = (H - th) / 2;
        c.setTextColor(colors.text);
        c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
        if (!rg_MultiLine) {
            c.textOut(left, top, m_caption);
        } else {
            const int lineStep = int(plat::ui::scaleFactor());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const int shift = rg_CentreLines ? (tw - lineWidths[i]) / 2 : 0;
                c.textOut(left + shift, top, lines[i]);
                top += lineHeights[i] + lineStep;
            }
        }
    }
    present();
}

// --- notifications -------------------------------------------------------------------------

void rg_VelmoraAnNiu1::onCreated()
{
    // No drawing yet, as the button is not shown. Forcing the images renders the icons that were
    // set while there was no window.
    rg_ApplyFont(rg_FontText, 1, 1);
    // Every button takes the focus when clicked; only a tab stop is reached by Tab.
    setFocusPolicy(rg_NoTabStop ? Qt::ClickFocus : Qt::StrongFocus);
}

void rg_VelmoraAnNiu1::onShown()
{
    // Must be set before the call, since rg_Redraw returns at once while it is 0.
    rg_Shown = 1;
    rg_Redraw();
}

void rg_VelmoraAnNiu1::onResized(int width, int height)
{
    if (width > 0 && height > 0)
        rg_Redraw();
}

// --- input ---------------------------------------------------------------------------------

bool rg_VelmoraAnNiu1::quickRepeat() const
{
    // Recognises a release that had no press message of its own shortly after the last press. The
    // unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return rg_PressSeen == 0 && quint32(plat::tickCount() - quint32(rg_LastPressTick)) < QuickPressMs && rg_HasFocus;
}

// Runs a whole left press: toggle, possible veto, drawing, radio group, click. False means that a
// handler destroyed the button, and the caller must then touch no member.
bool rg_VelmoraAnNiu1::leftPress()
{
    // A handler may close the window that holds the button, the button with it.
    const QPointer<rg_VelmoraAnNiu1> self(this);
    rg_LastPressTick = plat::tickCount();
    rg_PressSeen = 1;
    const bool disabled = rg_VisualState == Disabled;
    if (!disabled) {
        rg_VisualState = Pressed;
        const qint32 before = rg_Checked;
        // Toggled on each enabled press, whatever the mode, though drawingState shows it in check
        // mode alone. The handler called next already sees the new value.
        rg_Checked = rg_Checked ? 0 : 1;
        const qint32 veto = rg_CheckChanging.fireOr(0, this, rg_CheckChanging.extra());
        if (!self)
            return false;
        // An answer of 1 takes the toggle back and ends the press: neither the radio group nor the
        // click handler is called. The button still exists, hence true.
        if (veto == 1) {
            rg_Checked = before;
            rg_VisualState = Normal;
            rg_Redraw();
            return true;
        }
    }
    // Drawn before the group and click handlers, which may take long or close the window.
    rg_Redraw();
    // A disabled button still records the press time and redraws, but changes no mark and fires
    // nothing.
    if (disabled)
        return true;
    if (rg_RadioStyle && rg_RadioGroup) {
        // The group is told before the click handler runs. The cast gives null for a button that
        // is not of that class.
        rg_RadioGroup->rg_CheckMember(dynamic_cast<rg_VelmoraXuanZhongKuang1*>(this));
        if (!self)
            return false;
    }
    rg_Clicked.fire(this, rg_Clicked.extra());
    return !self.isNull();
}

void rg_VelmoraAnNiu1::onLButtonDown(int, int, int) { leftPress(); }

void rg_VelmoraAnNiu1::onLButtonUp(int, int, int)
{
    // The press of a double click arrives as the double-click message: its release presses.
    if (quickRepeat() && !leftPress())
        return;
    // Prepares quickRepeat for the next release. In a double click the messages are press,
    // release, double click, release; the last one finds 0 here and a recent press, so it counts
    // as a second click.
    rg_PressSeen = 0;
    if (rg_VisualState != Disabled)
        rg_VisualState = Hover;
    rg_Redraw();
}

// Fires its own event without toggling or clicking; the second click comes from the release that
// follows.
void rg_VelmoraAnNiu1::onLButtonDblClk(int, int, int)
{
    if (rg_VisualState != Disabled)
        rg_DoubleClicked.fire(this, rg_DoubleClicked.extra());
}

// Changes the look and records the press; unlike leftPress it toggles nothing and fires nothing,
// as the right click fires on release.
void rg_VelmoraAnNiu1::rightPress()
{
    rg_LastPressTick = plat::tickCount();
    rg_PressSeen = 1;
    if (rg_VisualState != Disabled)
        rg_VisualState = Pressed;
    rg_Redraw();
}

void rg_VelmoraAnNiu1::onRButtonDown(int, int, int) { rightPress(); }

void rg_VelmoraAnNiu1::onRButtonDblClk(int, int, int)
{
    // Nothing here: the release that follows stands in for the press.
}

void rg_VelmoraAnNiu1::onRButtonUp(int, int, int)
{
    if (quickRepeat())
        rightPress();
    rg_PressSeen = 0;
    const bool disabled = rg_VisualState == Disabled;
    if (!disabled)
        rg_VisualState = Hover;
    rg_Redraw();
    // Comes last because the handler may destroy the button; no member is touched afterwards.
    if (!disabled)
        rg_RightClicked.fire(this, rg_RightClicked.extra());
}

void rg_VelmoraAnNiu1::onMouseMove(int x, int y, int keys)
{
    if (rg_VisualState == Disabled)
        return;
    // The first move starts the leave poll and notes the same cursor position in client and screen
    // coordinates, the pair onTimer calculates from. Later moves leave the pair alone while the
    // timer runs.
    if (!isTimerRunning(LeavePollTimer)) {
        rg_MoveX = x;
        rg_MoveY = y;
        const QPoint cursor = plat::ui::cursorPos();
        rg_MoveScreenX = cursor.x();
        rg_MoveScreenY = cursor.y();
        setTimer(LeavePollTimer, LeavePollInterval);
    }
    if (rg_VisualState == Normal) {
        rg_VisualState = Hover;
        rg_Redraw();
        if (rg_HoverDelay <= 0) {
            const QPointer<rg_VelmoraAnNiu1> self(this);
            rg_MouseEntered.fire(this, rg_MouseEntered.extra());
            if (!self)
                return;
        } else {
            // 0 means entered but not yet timed; the next move stores the tick. A negative value
            // means that no delayed event is pending.
            rg_HoverSince = 0;
        }
    } else if (rg_HoverDelay > 0 && rg_HoverSince >= 0) {
        // Packs the position into one number for comparison, x in the low 16 bits: x = 5, y = 2
        // gives 131077.
        const qint32 point = qint32((quint32(x) & 0xFFFFu) | (quint32(y) << 16));
        const quint32 now = plat::tickCount();
        // A changed position restarts the wait, so the delay measures how long the cursor rests.
        // It is checked on move messages alone.
        if (rg_HoverSince == 0 || point != rg_HoverPoint) {
            rg_HoverPoint = point;
            rg_HoverSince = now;
        }
        if (quint32(now - quint32(rg_HoverSince)) > quint32(rg_HoverDelay)) {
            // Marked before firing, so the event comes once per entry; the next change from normal
            // to hover resets it to 0.
            rg_HoverSince = -1;
            const QPointer<rg_VelmoraAnNiu1> self(this);
            rg_MouseEntered.fire(this, rg_MouseEntered.extra());
            if (!self)
                return;
        }
    }
    rg_MouseMoved.fire(this, rg_MouseMoved.extra(), x, y, keys);
}

void rg_VelmoraAnNiu1::onTimer(int id)
{
    if (id != LeavePollTimer)
        return;
    // Where the cursor is now, in client coordinates, from where it was when the poll began.
    const QPoint cursor = plat::ui::cursorPos();
    // If the poll began at client x 10 and screen x 110, a cursor now at screen x 130 is at client
    // x 30.
    const int x = rg_MoveX + (cursor.x() - rg_MoveScreenX);
    const int y = rg_MoveY + (cursor.y() - rg_MoveScreenY);
    // Still inside, both edges included: the timer keeps running.
    if (x >= 0 && x <= width() && y >= 0 && y <= height())
        return;
    // Stopping it lets the next move note a fresh pair of positions. A button disabled meanwhile
    // ends its poll here without a leave event.
    clearTimer(LeavePollTimer);
    if (rg_VisualState == Disabled)
        return;
    // Also ends a pressed look when the cursor leaves with the mouse button held.
    rg_VisualState = Normal;
    rg_Redraw();
    rg_HoverSince = -1;
    rg_MouseLeft.fire(this, rg_MouseLeft.extra());
}

bool rg_VelmoraAnNiu1::onKeyDown(int virtualKey, int modifiers)
{
    // The handler may destroy the button; the return value below uses just the argument.
    rg_KeyDown.fire(this, rg_KeyDown.extra(), virtualKey, modifiers);
    // Tab still moves the focus on.
    return virtualKey != plat::ui::VkTab;
}

// --- bindings, copy, destroy ---------------------------------------------------------------

void rg_VelmoraAnNiu1::rg_SetClickedHandler(ClickHandler handler, const plat::EventReceiver* receiver, qint64 extra)
{
    // An empty handler removes the binding, and receiver and extra are then ignored.
    if (handler)
        rg_Clicked.bind(receiver, std::move(handler), extra);
    else
        rg_Clicked.unbind();
}

void rg_VelmoraAnNiu1::rg_SetRightClickedHandler(ClickHandler handler, const plat::EventReceiver* receiver,
                                                 qint64 extra)
{
    if (handler)
        rg_RightClicked.bind(receiver, std::move(handler), extra);
    else
        rg_RightClicked.unbind();
}

// Copies look, content and input state, but neither the event bindings nor the window. It does not
// redraw, so the caller does that when the copy should appear.
void rg_VelmoraAnNiu1::rg_CopyFrom(const rg_VelmoraAnNiu1& o)
{
    if (&o == this)
        return;
    rg_NoTabStop = o.rg_NoTabStop;
    rg_CheckMode = o.rg_CheckMode;
    rg_ProgressColor = o.rg_ProgressColor;
    rg_VisualState = o.rg_VisualState;
    // Goes through the setter so the underlying control learns the text too.
    rg_SetTipText(o.rg_TipText);
    rg_Centred = o.rg_Centred;
    rg_FontText = o.rg_FontText;
    rg_MultiLine = o.rg_MultiLine;
    rg_RadioStyle = o.rg_RadioStyle;
    rg_GlyphStyle = o.rg_GlyphStyle;
    rg_Checked = o.rg_Checked;
    rg_HoverImageTransform = o.rg_HoverImageTransform;
    rg_HoverBrightness = o.rg_HoverBrightness;
    rg_AutoRedraw = o.rg_AutoRedraw;
    rg_ProgressPercent = o.rg_ProgressPercent;
    rg_ImageDrawWidth = o.rg_ImageDrawWidth;
    rg_ImageDrawHeight = o.rg_ImageDrawHeight;
    rg_Shown = o.rg_Shown;
    rg_PressSeen = o.rg_PressSeen;
    // Just the reference to the group is taken over; nothing here enrols this button with it.
    rg_RadioGroup = o.rg_RadioGroup;
    rg_HasFocus = o.rg_HasFocus;
    rg_LastPressTick = o.rg_LastPressTick;
    rg_MoveX = o.rg_MoveX;
    rg_MoveY = o.rg_MoveY;
    rg_MoveScreenX = o.rg_MoveScreenX;
    rg_MoveScreenY = o.rg_MoveScreenY;
    rg_HoverDelay = o.rg_HoverDelay;
    rg_HoverSince = o.rg_HoverSince;
    rg_HoverPoint = o.rg_HoverPoint;
    rg_ImageFill = o.rg_ImageFill;
    rg_ImageGap = o.rg_ImageGap;
    rg_LeftPadding = o.rg_LeftPadding;
    rg_CentreLines = o.rg_CentreLines;
    rg_TransparentColor = o.rg_TransparentColor;
    rg_ParentBackColor = o.rg_ParentBackColor;
    rg_ImageHeight = o.rg_ImageHeight;
    rg_ImageWidth = o.rg_ImageWidth;
    rg_IconColor = o.rg_IconColor;
    rg_TextHeight = o.rg_TextHeight;
    // Byte arrays and images share their data until one side writes, so these copies are cheap.
    rg_ImageData = o.rg_ImageData;
    rg_NormalBitmap = o.rg_NormalBitmap;
    rg_HoverBitmap = o.rg_HoverBitmap;
    rg_PressedBitmap = o.rg_PressedBitmap;
    rg_DisabledBitmap = o.rg_DisabledBitmap;
    rg_TextColors = o.rg_TextColors;
    rg_BackColors = o.rg_BackColors;
    rg_BorderColors = o.rg_BorderColors;
    // Assigned directly, with rg_MultiLine already copied: rg_SetCaption would draw a half-copied
    // button.
    m_caption = o.m_caption;
    setFontDescription(o.fontDescription());
    setTagText(o.tagText());
}

// Handlers are unbound first so that none can run during the teardown, and the window goes last.
// Colours, sizes and flags keep their values.
void rg_VelmoraAnNiu1::rg_Destroy()
{
    rg_MouseMoved.unbind();
    rg_Clicked.unbind();
    rg_DoubleClicked.unbind();
    rg_RightClicked.unbind();
    rg_CheckChanging.unbind();
    rg_MouseEntered.unbind();
    rg_MouseLeft.unbind();
    rg_KeyDown.unbind();
    rg_ImageData.fill(QByteArray());
    rg_NormalBitmap = rg_HoverBitmap = rg_PressedBitmap = rg_DisabledBitmap = QImage();
    m_caption.clear();
    rg_TipText.clear();
    setTipText(QString());
    destroyWindow();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
