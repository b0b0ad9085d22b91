/*
 * Runs the colour picker from opening beside an anchor to returning one colour, held as a number
 * with red in the low byte, or -1 when nothing was chosen. openAt builds and places the window,
 * and waitForResult runs a local event loop that closeWindow ends. Typed, pasted, stepped and
 * hovered colours meet in rg_SetCurrentColor, which rewrites the inputs under rg_Busy so that
 * their change signals do not come back. The grid is drawn on m_fieldCanvas, copied to the visible
 * field and kept in rg_ColorFieldCache by window size.
 */
#include "pickers/color_picker.h"

#include "pickers/color_field_cache.h"
#include "platform/clipboard.h"
#include "platform/modal.h"
#include "platform/numbers.h"
#include "platform/ui/colors.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "util/colors.h"
#include "util/text_helpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;
using plat::ui::designToPixels;

namespace {

const QString InputFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
const QString CurrentLabelFont = QStringLiteral("微软雅黑, 9, 0, 0, 0, 0, 0");

// Red and blue exchanged; the top byte dropped.
qint32 swapRedBlue(qint32 v) { return (v & 0xFF00) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16); }

// Scales position and size from design units to pixels, each of the four values on its own.
QRect designRect(int x, int y, int w, int h)
{
    return QRect(designToPixels(x), designToPixels(y), designToPixels(w), designToPixels(h));
}

// The "#rrggbb" form that the label's style sheet takes.
QString colorName(qint32 c) { return plat::ui::toQColor(c).name(); }

}  // namespace

// The visible field of colour cells: shows the picture the picker draws on its hidden canvas and
// hands the mouse to the picker.
class rg_VelmoraYanSeXuanZeChuangKouLei::Field : public plat::ui::Control {
public:
    explicit Field(rg_VelmoraYanSeXuanZeChuangKouLei* picker) : m_picker(picker) {}
    qint32 backgroundColor() const override { return plat::ui::ButtonFaceColor; }

protected:
    // Field coordinates serve as canvas coordinates, because the canvas is copied to the field at
    // 0, 0.
    void onMouseMove(int x, int y, int) override { m_picker->rg_DrawColorField(x, y); }
    void onLButtonUp(int, int, int) override { m_picker->rg_OnFieldReleased(); }
    void onRButtonUp(int x, int y, int) override { m_picker->rg_TogglePin(this, x, y); }

private:
    rg_VelmoraYanSeXuanZeChuangKouLei* m_picker;
};

rg_VelmoraYanSeXuanZeChuangKouLei::rg_VelmoraYanSeXuanZeChuangKouLei() : plat::ui::Control(nullptr)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFontDescription(InputFont);
}

rg_VelmoraYanSeXuanZeChuangKouLei::~rg_VelmoraYanSeXuanZeChuangKouLei()
{
    // Events are cut off first, so that none reaches a picker that is half destroyed.
    detachEvents();
    if (m_loop)
        m_loop->quit();
}

qint32 rg_VelmoraYanSeXuanZeChuangKouLei::backgroundColor() const { return plat::ui::ButtonFaceColor; }

plat::ui::Control* rg_VelmoraYanSeXuanZeChuangKouLei::colorField() const { return m_field; }

// The key holds only the size: a window of 800 by 450 gives 450 * 65536 + 800 = 29492000. The
// saturation is not part of it, so a picture drawn at another saturation than 240 has to be erased
// by hand.
qint32 rg_VelmoraYanSeXuanZeChuangKouLei::cacheKey() const
{
    const QSize outer = frameGeometry().size();
    return rg_MakeLong(outer.width(), outer.height());
}

// --- building ---------------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::onCreate()
{
    // A second pick with the same object: the children are there already.
    if (m_field)
        return;
    setTipColor(0x008000);
    const QFont inputFont = plat::ui::fontFromDescription(InputFont);
    const auto tip = [](QWidget* w, const QString& text) {
        w->setToolTip(plat::ui::Control::tooltipHtml(text, 0x008000));
    };
    struct InputLayout {
        int which;
        int x, y, w, h;
        const char* tip;
        bool spin;
    };
    // The table stands in the order of creation, which is also Qt's default tab order; the slot in
    // m_inputs comes from the first column, not from the position here.
    const InputLayout inputs[] = {
        {InputR, 234, 5, 32, 26, "R，红色分量，值范围 0-255。手动输入后回车即可完成设置", true},
        {InputHex, 73, 5, 90, 26, "颜色的十六进制。手动输入后回车即可完成设置", false},
        {InputDecimal, 73, 37, 90, 26, "颜色的十进制。手动输入后回车即可完成设置", false},
        {InputB, 337, 5, 32, 26, "B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置", true},
        {InputG, 286, 5, 32, 26, "G，绿色分量，值范围 0-255。手动输入后回车即可完成设置", true},
        {InputE, 234, 37, 32, 26, "E，色调，值范围 0-240。手动输入后回车即可完成设置", true},
        {InputL, 337, 37, 32, 26, "L，亮度，值范围 0-240。手动输入后回车即可完成设置", true},
        {InputS, 286, 37, 32, 26, "S，饱和度，值范围 0-240。手动输入后回车即可完成设置", true},
    };
    for (const InputLayout& s : inputs) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(designRect(s.x, s.y, s.w, s.h));
        edit->setFont(inputFont);
        tip(edit, QString::fromUtf8(s.tip));
        edit->setAlignment(s.spin ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        // The filter sees the double click that copies a colour literal.
        edit->installEventFilter(this);
        // Copied for the lambdas: s refers to a local table that is gone when the signals fire.
        const int which = s.which;
        QObject::connect(edit, &QLineEdit::textChanged, this, [this, which] { rg_OnInputChanged(which); });
        QObject::connect(edit, &QLineEdit::returnPressed, this, [this, which] { rg_OnInputKeyDown(which, 13); });
        m_inputs[which] = edit;
        if (s.spin) {
            // Two step buttons in the gap right of the input.
            const QRect r = edit->geometry();
            const int bw = designToPixels(14);
            for (int k = 0; k < 2; ++k) {
                auto* button = new QToolButton(this);
                button->setArrowType(k == 0 ? Qt::UpArrow : Qt::DownArrow);
                button->setAutoRepeat(true);
                // A click on a step button leaves the keyboard focus where it is.
                button->setFocusPolicy(Qt::NoFocus);
                // The lower button takes the odd pixel: a height of 27 splits into 13 and 14, so
                // the pair ends level with the input.
                button->setGeometry(r.right() + 1, r.top() + k * (r.height() / 2), bw,
                                    k == 0 ? r.height() / 2 : r.height() - r.height() / 2);
                QObject::connect(button, &QToolButton::clicked, this,
                                 [this, which, k] { stepInput(which, k == 0 ? 1 : -1); });
                (k == 0 ? m_stepUp : m_stepDown)[which] = button;
            }
        }
    }

    struct LabelLayout {
        int which;
        const char* text;
        int x, y, w, h;
        const char* tip;
    };
    const LabelLayout labels[] = {
        {LabelDecimal, "10进制：", 6, 37, 70, 26, "点击粘贴10进制颜色值，右击则复制。"},
        {LabelRgb, "RGB：", 186, 5, 51, 26, "点击粘贴 RGB(128,128,128)，右击则复制。"},
        {LabelCurrent, "当前颜色", 407, 37, 382, 26, "点击完成设置"},
        {LabelEsl, "ESL：", 186, 37, 51, 26, "点击粘贴ESL (128,240,120)，右击则复制。"},
        {LabelHex, "16进制：", 6, 5, 70, 26, "点击粘贴16进制颜色值，右击则复制。"},
    };
    for (const LabelLayout& s : labels) {
        auto* label = new QLabel(QString::fromUtf8(s.text), this);
        label->setGeometry(designRect(s.x, s.y, s.w, s.h));
        tip(label, QString::fromUtf8(s.tip));
        label->setTextFormat(Qt::PlainText);
        // QLabel has no click signal, so the label's mouse buttons are read in eventFilter.
        label->installEventFilter(this);
        if (s.which == LabelCurrent) {
            label->setFont(plat::ui::fontFromDescription(CurrentLabelFont));
            label->setAlignment(Qt::AlignCenter);
        } else {
            label->setFont(inputFont);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setCursor(Qt::PointingHandCursor);
        }
        m_labels[s.which] = label;
    }

    // The size given here is only a start; rg_OnResized fits the field to the window.
    m_field = new Field(this);
    m_field->createWindow(this, 6, 68, 570, 358, 109);

    m_bar = new rg_VelmoraGunDongTiao1(this);
    m_bar->rg_Orientation = 0;
    m_bar->rg_Step = 10;
    // Positions 1 to 241 stand for saturation 240 down to 0, as rg_OnSaturationChanged computes
    // 241 - position.
    m_bar->rg_MaxPosition = 241;
    m_bar->rg_Position = 1;
    m_bar->createWindow(this, 407, 8, 382, 19, 116);
    // Bound last, so that setting up the bar does not already call rg_OnSaturationChanged.
    m_bar->rg_PositionChanged.bind(this, [this](rg_VelmoraGunDongTiao1*, qint64, qint32) { rg_OnSaturationChanged(); });
}

void rg_VelmoraYanSeXuanZeChuangKouLei::onCreated()
{
    // Three values from the start, since the saturation handler and the field's release handler do
    // nothing with a shorter triple. openAt then puts in the initial colour.
    rg_CurrentTriple = {0, 0, 0};
    rg_HoveredTriple = {0, 0, 0};
}

void rg_VelmoraYanSeXuanZeChuangKouLei::resetMembers()
{
    // Clears the state of one pick and leaves the child widgets alone. The result must go back to
    // -1, or rg_DrawColorField would refuse to draw.
    rg_ResultColor = -1;
    rg_HoveredRow = rg_HoveredColumn = rg_MarkedRow = rg_MarkedColumn = -1;
    rg_CurrentTriple.clear();
    rg_HoveredTriple.clear();
    rg_CellGap = 0;
    rg_Busy = 0;
    rg_Pinned = 0;
    rg_FieldSaturation = 240;
    m_statusShowing = false;
    m_statusCaption.clear();
}

// --- showing and waiting ------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::openAt(QWidget* anchor, qint32 initialColor)
{
    // A pick still open is closed first, which also ends its wait. The reset comes after
    // closeWindow, which reads rg_FieldSaturation to decide whether the cached picture must go.
    if (hasWindow()) {
        closeWindow();
        resetMembers();
    }
    createWindow(nullptr, 0, 0, DesignWidth, DesignHeight, 0);
    // The bar is kept between picks and may stand where the last one left it; position 1 is
    // saturation 240.
    if (m_bar && m_bar->rg_Position != 1)
        m_bar->rg_SetPosition(1);

    // Beside the anchor, on the screen that holds it: above or below where there is more room,
    // aligned left or right likewise, kept inside the screen.
    const int w = frameGeometry().width(), h = frameGeometry().height();
    QRect anchorRect(0, 0, 0, 0);
    QRect screen(0, 0, 1920, 1080);
    if (anchor) {
        anchorRect = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        if (QScreen* s = anchor->screen())
            screen = s->geometry();
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        screen = s->geometry();
    }
    // From here on the anchor's edges are relative to its screen, so the comparisons also hold on
    // a second monitor; the screen's origin is added back in move().
    const int L = anchorRect.left() - screen.left(), T = anchorRect.top() - screen.top();
    const int R = L + anchorRect.width(), B = T + anchorRect.height();
    const int Sw = screen.width(), Sh = screen.height();
    // With a screen 1080 high and an anchor from 700 to 730, 700 pixels are free above and 350
    // below, so the picker goes above at 700 - h. Equal room puts it below.
    int y = T > Sh - B ? T - h : B;
    int x = R > Sw - L ? R - w : L;
    if (x < 0)
        x = 0;
    if (x + w > Sw)
        x = Sw - w;
    if (y < 0)
        y = 0;
    if (y + h > Sh)
        y = Sh - h;
    rg_CurrentTriple = rg_ColorToHsl(initialColor);
    move(screen.left() + x, screen.top() + y);
    // The empty list makes rg_SetCurrentColor read initialColor as a colour even if it equals
    // FromTriple. The triple it fills in is dropped, as rg_CurrentTriple is set already.
    QList<qint32> fresh;
    rg_SetCurrentColor(fresh, initialColor, SourceNone);
    rg_UpdateLabels();
    // Building the children lets pending events run: the window may be gone already.
    if (!hasWindow())
        return;
    // Showing a window drops a quit request posted before it: the program is ending, and the
    // picker does not open (its wait gives -1 at once).
    if (plat::deliverPostedQuit()) {
        closeWindow();
        return;
    }
    show();
    raise();
    activateWindow();
}

qint32 rg_VelmoraYanSeXuanZeChuangKouLei::waitForResult()
{
    if (hasWindow()) {
        // Ends when the window is gone, or when the application quits.
        QEventLoop loop;
        // Lets closeWindow and the destructor end the wait. The loop lives on this stack frame, so
        // the pointer is cleared as soon as the loop returns.
        m_loop = &loop;
        if (!QCoreApplication::closingDown())
            plat::execUntilQuit(loop);
        m_loop = nullptr;
        // The window is still there when the application quit or was already closing down; without
        // a choice the result stays -1.
        if (hasWindow())
            closeWindow();
    }
    return rg_ResultColor;
}

// Blocks until the picker closes. The result has red in the low byte and a zero top byte, or is -1
// when the picker closed without a choice.
qint32 rg_VelmoraYanSeXuanZeChuangKouLei::rg_PickColor(QWidget* anchor, qint32 initialColor)
{
    openAt(anchor, initialColor);
    return waitForResult();
}

void rg_VelmoraYanSeXuanZeChuangKouLei::closeWindow()
{
    if (!hasWindow())
        return;
    // The key does not tell saturations apart, and a picker opens at 240, so a picture drawn at
    // another value would be shown wrongly to the next picker of this size. The key is read from
    // the frame before the window is destroyed.
    if (rg_FieldSaturation != 240)
        rg_ColorFieldCache.rg_EraseKey(cacheKey());
    clearTimer(StatusTimer);
    destroyWindow();
    if (m_loop)
        m_loop->quit();
}

bool rg_VelmoraYanSeXuanZeChuangKouLei::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && hasWindow()) {
        // Clicking anywhere outside the picker closes it without a result.
        closeWindow();
        return true;
    }
    return plat::ui::Control::event(event);
}

// --- the current colour -------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::setInputText(int which, const QString& text)
{
    // The slot is null until onCreate has run. Changing the text fires textChanged at once, so
    // callers that want no recalculation set rg_Busy first.
    if (m_inputs[which])
        m_inputs[which]->setText(text);
}

// Brings the inputs and the label to one colour. With FromTriple and three values the colour is
// computed from the triple; otherwise the triple is overwritten with that of the colour. source
// names the inputs the user is editing: they are left alone, so that typing is not rewritten under
// the cursor.
void rg_VelmoraYanSeXuanZeChuangKouLei::rg_SetCurrentColor(QList<qint32>& triple, qint32 color, qint32 source)
{
    // The setText calls below lead back here through rg_OnInputChanged; the flag ends that circle.
    if (rg_Busy)
        return;
    rg_Busy = 1;
    if (color == FromTriple && triple.size() >= 3) {
        color = rg_HslToColor(triple[0], triple[1], triple[2]);
    } else {
        // 0x80000000 without a triple (a hexadecimal text such as "#00000080" reads so): its low
        // 24 bits, black.
        if (color == FromTriple)
            color &= 0x00FFFFFF;
        // Resolved before the conversion, so that the triple and the inputs describe the same
        // colour.
        color = plat::ui::resolvePickerColor(color);
        triple = rg_ColorToHsl(color);
    }
    // The decimal input has red in the high byte: pure red is 0x0000FF here and reads 16711680
    // there.
    const qint32 v = swapRedBlue(color);
    if (source != SourceDecimal)
        setInputText(InputDecimal, QString::number(v));
    if (source != SourceHex)
        setInputText(InputHex, rg_ColorToHexText(color));
    // Red is the low byte: 0x0080FF fills in R 255, G 128 and B 0.
    if (source != SourceRgb) {
        setInputText(InputR, QString::number(color & 0xFF));
        setInputText(InputG, QString::number((color >> 8) & 0xFF));
        setInputText(InputB, QString::number((color >> 16) & 0xFF));
    }
    if (source != SourceEsl && triple.size() >= 3) {
        setInputText(InputE, QString::number(triple[0]));
        setInputText(InputS, QString::number(triple[1]));
        setInputText(InputL, QString::number(triple[2]));
    }
    m_labelBack = color & 0x00FFFFFF;
    // A text colour that stands off the background: hue turned, saturation and lightness moved.
    const QList<qint32> esl = rg_ColorToHsl(v);
    // Values that leave 0 to 240 are brought back in: hue 200 gives 260 and then 20, saturation
    // 210 gives 250 and then 210 - 200 = 10, lightness 60 gives -30 and then 210.
    qint32 e2 = esl[0] + 60, s2 = esl[1] + 40, l2 = esl[2] - 90;
    if (e2 > 240)
        e2 -= 240;
    if (s2 > 240)
        s2 = esl[1] - 200;
    if (l2 < 0)
        l2 += 240;
    m_labelText = rg_HslToColor(e2, s2, l2) & 0x00FFFFFF;
    if (QLabel* label = m_labels[LabelCurrent]) {
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid #808080; }")
                                 .arg(colorName(m_labelBack), colorName(m_labelText)));
        label->update();
    }
    rg_Busy = 0;
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnInputChanged(int which)
{
    // Texts written by the picker itself arrive here too and are ignored while rg_Busy is set.
    if (rg_Busy || !m_inputs[which])
        return;
    const auto number = [this](int i) { return plat::parseInt32(m_inputs[i]->text()); };
    // A local triple: typing changes the inputs and the label but not rg_CurrentTriple.
    QList<qint32> triple;
    switch (which) {
    case InputE:
    case InputS:
    case InputL:
        // One component changed, but the colour needs all three, so the other two are read from
        // their inputs.
        triple = {number(InputE), number(InputS), number(InputL)};
        rg_SetCurrentColor(triple, FromTriple, SourceEsl);
        break;
    case InputR:
    case InputG:
    case InputB: {
        // Only the low byte of each number counts, so a component cannot spill into its neighbour:
        // a typed 300 acts as 44.
        const qint32 color = ((number(InputB) & 0xFF) << 16) | ((number(InputG) & 0xFF) << 8) | (number(InputR) & 0xFF);
        rg_SetCurrentColor(triple, color, SourceRgb);
        break;
    }
    case InputDecimal:
        // The typed number has red in the high byte and is turned round to the picker's own order.
        rg_SetCurrentColor(triple, swapRedBlue(number(InputDecimal)), SourceDecimal);
        break;
    case InputHex:
        // The text can read as the FromTriple value; as the triple is empty here,
        // rg_SetCurrentColor then takes it as black.
        rg_SetCurrentColor(triple, rg_HexTextToColor(m_inputs[InputHex]->text()), SourceHex);
        break;
    default:
        break;
    }
}

void rg_VelmoraYanSeXuanZeChuangKouLei::stepInput(int which, int delta)
{
    QLineEdit* edit = m_inputs[which];
    if (!edit)
        return;
    // The new text does the work: its change signal reaches rg_OnInputChanged, which recomputes
    // the colour. A step past an end, such as 255 + 1, gives the same text, and no signal follows.
    const qint32 value = std::clamp(plat::parseInt32(edit->text()) + delta, 0, 255);
    edit->setText(QString::number(value));
    edit->selectAll();
}

// --- layout and the field -------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::onResized(int, int) { rg_OnResized(); }

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnResized()
{
    const int W = width(), H = height();
    // A resize can come before onCreate has made the children, and an empty window has nothing to
    // lay out.
    if (W == 0 || H == 0 || !m_field)
        return;
    canvas().clear(backgroundColor());
    present();
    rg_CellGap = std::max(2, W / 200);
    const int fieldLeft = m_field->x(), fieldTop = m_field->y();
    // The left margin is used again at the right and at the bottom: a window of 800 by 450 with
    // the field at 6, 68 gets a canvas of 788 by 376. Smaller windows stop at 0 instead of going
    // negative.
    m_fieldCanvas.resize(std::max(0, W - 2 * fieldLeft), std::max(0, H - fieldTop - fieldLeft), false,
                         plat::ui::ButtonFaceColor);
    m_field->setRect(KeepCoordinate, KeepCoordinate, m_fieldCanvas.width(), m_fieldCanvas.height());
    QLabel* label = m_labels[LabelCurrent];
    // Ends half a gap inside the field's right edge, where the last column of cells ends too; the
    // bar gets the same width.
    const int labelWidth = fieldLeft + m_field->width() - rg_CellGap / 2 - label->x();
    label->resize(labelWidth, label->height());
    m_bar->setRect(KeepCoordinate, KeepCoordinate, labelWidth, KeepSize);
    rg_DrawColorField(-1, -1);
}

// Each cell has a gap around it, half on either side. A canvas 570 wide with a gap of 2 and 30
// columns gives e = (570 - 60) / 30 = 17, so column 3 runs from 51 + 6 + 1 = 58 to 75. Multiplying
// before rounding keeps the error from adding up across the grid.
QRect rg_VelmoraYanSeXuanZeChuangKouLei::cellRect(int row, int column) const
{
    const int M = rg_CellGap;
    const double e = double(m_fieldCanvas.width() - GridSize * M) / GridSize;
    const double f = double(m_fieldCanvas.height() - GridSize * M) / GridSize;
    const int v = int(e * column) + column * M + M / 2;
    const int t = int(f * row) + row * M + M / 2;
    return QRect(QPoint(v, t), QPoint(v + int(e), t + int(f)));  // right and bottom as drawn (exclusive)
}

void rg_VelmoraYanSeXuanZeChuangKouLei::drawCell(int row, int column, bool enlarged)
{
    // Rows step the hue and diagonals the lightness. Row 10, column 10 gives hue 82 and lightness
    // 165. From 240 on the lightness runs back down: row 20, column 20 gives 331, which becomes
    // 480 - 331 = 149.
    const double k = 240.0 / 29;
    const int hue = int(k * row);
    const int b = int(k * (row + column));
    const int lightness = b <= 240 ? b : 480 - b;
    const qint32 color = rg_HslToColor(hue, rg_FieldSaturation, lightness);
    // An enlarged cell grows by half a gap on each side, so it does not cover its neighbours.
    const int D = enlarged ? rg_CellGap / 2 : 0;
    const QRect r = cellRect(row, column);
    m_fieldCanvas.setPen(0x999999);
    m_fieldCanvas.setBrush(color & 0x00FFFFFF);
    m_fieldCanvas.rectangle(r.left() - D, r.top() - D, r.right() + D, r.bottom() + D);
    ++m_cellsDrawn;
}

// Draws the whole grid when x is -1, and otherwise only what a mouse move to x, y changes: the
// cell now under the mouse and the one left behind. A move also makes the cell's colour the
// current one unless a colour is pinned.
void rg_VelmoraYanSeXuanZeChuangKouLei::rg_DrawColorField(qint32 x, qint32 y)
{
    // Once a colour is accepted, late mouse moves must not change anything.
    if (rg_ResultColor != -1 || !m_field || m_fieldCanvas.isNull())
        return;
    const qint32 key = cacheKey();
    const bool full = x == -1;
    if (full) {
        if (rg_ColorFieldCache.rg_ContainsKey(key)) {
            // The picture goes to the working canvas as well as to the field, because later moves
            // repaint single cells on top of it.
            m_fieldCanvas.drawImage(0, 0, rg_ColorFieldCache.value(key));
            m_fieldCanvas.copyTo(m_field->canvas(), 0, 0);
            m_field->present();
            return;
        }
        m_fieldCanvas.clear(plat::ui::ButtonFaceColor);
    }
    const int M = rg_CellGap;
    const double e = double(m_fieldCanvas.width() - GridSize * M) / GridSize;
    const double f = double(m_fieldCanvas.height() - GridSize * M) / GridSize;
    // Cleared before the Ctrl test: after a move with Ctrl held no cell counts as hovered, and a
    // left click on the field accepts nothing.
    rg_HoveredRow = rg_HoveredColumn = -1;
    int previousRow = -1, previousColumn = -1;
    if (!full) {
        // While Ctrl is held the field does not follow the mouse.
        if (plat::ui::isKeyHeld(plat::ui::VkControl))
            return;
        // Uses the same geometry as cellRect. With cells of 17 and a gap of 2, row 0 covers y 1 to
        // 18 and row 1 covers 20 to 37, so y = 19 hits no cell and both indices stay -1.
        for (int row = 0; row < GridSize && rg_HoveredRow < 0; ++row) {
            const int t = int(f * row) + row * M + M / 2;
            if (y < t || y > t + f)
                continue;
            for (int column = 0; column < GridSize; ++column) {
                const int v = int(e * column) + column * M + M / 2;
                if (v < x && x <= v + e) {
                    rg_HoveredRow = row;
                    rg_HoveredColumn = column;
                    break;
                }
            }
        }
        // The marked cell is the one drawn enlarged; moving within it, or from gap to gap, needs
        // no drawing.
        if (rg_HoveredRow == rg_MarkedRow && rg_HoveredColumn == rg_MarkedColumn)
            return;
        // The old mark is kept for this call so that its cell can be put back to normal size.
        previousRow = rg_MarkedRow;
        previousColumn = rg_MarkedColumn;
        rg_MarkedRow = rg_HoveredRow;
        rg_MarkedColumn = rg_HoveredColumn;
    }
    for (int row = 0; row < GridSize; ++row) {
        for (int column = 0; column < GridSize; ++column) {
            const bool hovered = row == rg_HoveredRow && column == rg_HoveredColumn;
            const bool previous = row == previousRow && column == previousColumn;
            if (!full && !hovered && !previous)
                continue;
            if (hovered) {
                const double k = 240.0 / 29;
                const int b = int(k * (row + column));
                // Must follow the same formula as drawCell, so that the accepted colour is the one
                // shown.
                rg_HoveredTriple = {int(k * row), rg_FieldSaturation, b <= 240 ? b : 480 - b};
                // While pinned, the hovered triple still follows the mouse for clicks, but the
                // inputs keep the pinned colour.
                if (!rg_Pinned) {
                    rg_CurrentTriple = rg_HoveredTriple;
                    rg_SetCurrentColor(rg_CurrentTriple, FromTriple, SourceNone);
                }
            }
            // The enlarged cell is wiped first, since the normal one is smaller and would leave a
            // rim of it standing.
            if (previous) {
                const int D = M / 2;
                const QRect r = cellRect(row, column);
                m_fieldCanvas.setPen(plat::ui::ButtonFaceColor);
                m_fieldCanvas.setBrush(plat::ui::ButtonFaceColor);
                m_fieldCanvas.rectangle(r.left() - D, r.top() - D, r.right() + D, r.bottom() + D);
            }
            drawCell(row, column, hovered);
        }
    }
    m_fieldCanvas.copyTo(m_field->canvas(), 0, 0);
    m_field->present();
    // An entry already there is kept, so the enlarged cell of a later move does not get into it.
    // The copy gives the cache pixels of its own, apart from the canvas that goes on being drawn
    // on.
    if (!rg_ColorFieldCache.rg_ContainsKey(key))
        rg_ColorFieldCache.rg_FindOrInsert(key) = m_fieldCanvas.image().copy();
}

// --- accepting ----------------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnFieldReleased()
{
    // A click in a gap, where no cell is hovered, leaves the picker open.
    if (rg_HoveredRow == -1 || rg_HoveredColumn == -1 || rg_HoveredTriple.size() < 3)
        return;
    // Takes the cell under the mouse, even when another colour is pinned. The mask keeps the
    // result from being negative, so it cannot be mistaken for -1. It is set before closeWindow,
    // which ends the wait that returns it.
    rg_ResultColor = rg_HslToColor(rg_HoveredTriple[0], rg_HoveredTriple[1], rg_HoveredTriple[2]) & 0x00FFFFFF;
    closeWindow();
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnInputKeyDown(int, int key)
{
    if (key != 13 || !m_inputs[InputDecimal])
        return;
    // Whichever input Enter was pressed in, the decimal one is read, because rg_SetCurrentColor
    // keeps it in step with the others. swapRedBlue drops the top byte, so the result is never -1.
    rg_ResultColor = swapRedBlue(plat::parseInt32(m_inputs[InputDecimal]->text()));
    closeWindow();
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnLabelReleased(int which)
{
    // A click on the current colour accepts it just as Enter does.
    if (which == LabelCurrent)
        rg_OnInputKeyDown(InputDecimal, 13);
}

// --- saturation, pin, labels, status ------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnSaturationChanged()
{
    // The triple is empty after resetMembers, and a bar change at that time has no colour to act
    // on.
    if (rg_CurrentTriple.size() < 3)
        return;
    // Position 1 gives 240 and position 241 gives 0.
    rg_FieldSaturation = 241 - m_bar->rg_Position;
    rg_CurrentTriple[1] = rg_FieldSaturation;
    rg_SetCurrentColor(rg_CurrentTriple, FromTriple, SourceNone);
    rg_UpdateLabels();
    // The erase must come before the draw, which would otherwise put the picture of the old
    // saturation back from the cache. The draw then stores the new one, and closeWindow removes it
    // if the saturation is not 240.
    rg_ColorFieldCache.rg_EraseKey(cacheKey());
    rg_DrawColorField(-1, -1);
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_TogglePin(QWidget* source, qint32 x, qint32 y)
{
    // Without a marked cell there is no colour under the mouse to pin.
    if (source != m_field || rg_MarkedRow == -1 || rg_MarkedColumn == -1)
        return;
    // The first right click pins the current colour. A right click on a cell of another colour
    // moves the pin there, and one on the same colour releases it.
    if (!rg_Pinned) {
        rg_Pinned = 1;
    } else if (rg_HoveredTriple != rg_CurrentTriple) {
        rg_CurrentTriple = rg_HoveredTriple;
        rg_SetCurrentColor(rg_CurrentTriple, FromTriple, SourceNone);
        // Still pinned, so the label's text does not change.
        return;
    } else {
        rg_Pinned = 0;
    }
    rg_UpdateLabels();
    if (!rg_Pinned) {
        // With the mark left in place, the draw would see the same cell as before and return
        // without making it current again.
        rg_MarkedRow = rg_MarkedColumn = -1;
        rg_DrawColorField(x, y);
    }
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_UpdateLabels()
{
    QLabel* label = m_labels[LabelCurrent];
    if (!label)
        return;
    QString text = QStringLiteral("当前颜色 ") + (rg_Pinned ? QStringLiteral("(已钉.同色右击解钉.不同色右击再钉)")
                                                            : QStringLiteral("(右击下面色格可钉住数值不动)"));
    // Named only when it differs from the 240 a picker opens with.
    if (rg_FieldSaturation != 240)
        text += QStringLiteral(" 饱和度") + QString::number(rg_FieldSaturation);
    if (m_statusShowing)
        m_statusCaption = text;  // shown again when the status text ends
    else
        label->setText(text);
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_ShowStatus(const QString& text)
{
    QLabel* label = m_labels[LabelCurrent];
    if (!label)
        return;
    // A second status text while one shows keeps the label's own text as the one to put back.
    if (!m_statusShowing)
        m_statusCaption = label->text();
    // While this is set, rg_UpdateLabels stores its text in m_statusCaption instead of overwriting
    // the message.
    m_statusShowing = true;
    label->setText(text);
    setTimer(StatusTimer, StatusMs);
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_OnStatusTimer()
{
    clearTimer(StatusTimer);
    m_statusShowing = false;
    // The label outlives the window, so the window is checked too.
    if (hasWindow() && m_labels[LabelCurrent])
        m_labels[LabelCurrent]->setText(m_statusCaption);
}

void rg_VelmoraYanSeXuanZeChuangKouLei::onTimer(int id)
{
    if (id == StatusTimer)
        rg_OnStatusTimer();
}

// --- clipboard ----------------------------------------------------------------------------------

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_CopyColor(int which)
{
    const auto text = [this](int i) { return m_inputs[i]->text(); };
    QString copied;
    switch (which) {
    case LabelRgb:
        // The inputs hold red, green and blue in this order, and rg_PasteColor can read the text
        // back through its brackets.
        copied = QStringLiteral("RGB (%1,%2,%3)").arg(text(InputR), text(InputG), text(InputB));
        break;
    case LabelEsl:
        copied = QStringLiteral("ESL (%1,%2,%3)").arg(text(InputE), text(InputS), text(InputL));
        break;
    case LabelHex:
        copied = text(InputHex);
        break;
    case LabelDecimal:
        copied = text(InputDecimal);
        break;
    default:
        // The current colour label has nothing to copy, and no status is shown.
        return;
    }
    plat::setClipboardText(copied);
    rg_ShowStatus(QStringLiteral("已复制"));
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_CopyColorLiteral(int which)
{
    QString copied;
    if (which == InputDecimal) {
        // Copies the number in the picker's own byte order, not as displayed: 16711680 is copied
        // as 255.
        copied = QString::number(swapRedBlue(plat::parseInt32(m_inputs[InputDecimal]->text())));
    } else if (which == InputHex) {
        const qint32 v = swapRedBlue(rg_HexTextToColor(m_inputs[InputHex]->text()));
        copied = rg_ReplaceText(rg_ColorToHexText(v), QStringLiteral("#"), QStringLiteral("0x"));
    } else {
        return;
    }
    plat::setClipboardText(copied);
    // Reads the clipboard back, so the message shows what it now holds.
    rg_ShowStatus(QStringLiteral("已复制Quorin颜色:") + plat::clipboardText());
}

void rg_VelmoraYanSeXuanZeChuangKouLei::rg_PasteColor(int which)
{
    const QString clip = plat::clipboardText();
    const auto pasteWhole = [this, &clip](int input) {
        // The input reads the text through its change event; the same text again is read too.
        if (m_inputs[input]->text() == clip)
            rg_OnInputChanged(input);
        else
            m_inputs[input]->setText(clip);
    };
    if (which == LabelHex) {
        pasteWhole(InputHex);
        return;
    }
    if (which == LabelDecimal) {
        pasteWhole(InputDecimal);
        return;
    }
    if (which != LabelRgb && which != LabelEsl)
        return;
    const auto split = [](const QString& text) {
        QStringList parts;
        for (QString part : text.split(QLatin1Char(','))) {
            rg_TrimBlanks(part, 0);
            // Empty parts are left out before counting: "1,,2,3" still has three.
            if (!part.isEmpty())
                parts << part;
        }
        return parts;
    };
    qint32 position = 0;
    // The text inside the brackets is tried first and then the whole clipboard, so "RGB (1,2,3)"
    // and a bare "1,2,3" both work.
    QStringList parts = split(rg_TextBetween(clip, QStringLiteral("("), QStringLiteral(")"), position));
    if (parts.isEmpty())
        parts = split(clip);
    const bool rgb = which == LabelRgb;
    // Checked before any input is written, so a text that does not fit leaves the colour as it
    // was.
    if (parts.size() != 3) {
        rg_ShowStatus(rgb ? QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)")
                          : QStringLiteral("你粘贴的ESL不合规，格式为 ESL (128,240,120)"));
        return;
    }
    const int first = rgb ? InputR : InputE;
    const int second = rgb ? InputG : InputS;
    const int third = rgb ? InputB : InputL;
    // The first two values go in silently. The third is written with the flag cleared, so the
    // colour is computed once, from all three new values.
    rg_Busy = 1;
    setInputText(first, QString::number(plat::parseInt32(parts[0])));
    setInputText(second, QString::number(plat::parseInt32(parts[1])));
    rg_Busy = 0;
    const QString last = QString::number(plat::parseInt32(parts[2]));
    // An unchanged text fires no signal, so the first two values would go unnoticed without this
    // direct call.
    if (m_inputs[third]->text() == last)
        rg_OnInputChanged(third);
    else
        setInputText(third, last);
}

// --- input routing ------------------------------------------------------------------------------

int rg_VelmoraYanSeXuanZeChuangKouLei::labelOf(QObject* object) const
{
    for (int i = 0; i < LabelCount; ++i)
        if (m_labels[i] == object)
            return i;
    return -1;
}

int rg_VelmoraYanSeXuanZeChuangKouLei::inputOf(QObject* object) const
{
    for (int i = 0; i < InputCount; ++i)
        if (m_inputs[i] == object)
            return i;
    return -1;
}

bool rg_VelmoraYanSeXuanZeChuangKouLei::eventFilter(QObject* watched, QEvent* event)
{
    const int labelIndex = labelOf(watched);
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (labelIndex >= 0 && mouseEvent) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left press pastes and a left release accepts; each handler ignores the labels it is
        // not meant for, so pressing the current colour label pastes nothing and releasing another
        // label accepts nothing.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            rg_PasteColor(labelIndex);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            rg_OnLabelReleased(labelIndex);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            rg_CopyColor(labelIndex);
            return true;
        }
        return false;
    }
    const int inputIndex = inputOf(watched);
    if (inputIndex >= 0 && event->type() == QEvent::MouseButtonDblClick) {
        rg_CopyColorLiteral(inputIndex);
        // Not consumed, so the input still does its own double-click selection.
        return false;
    }
    return plat::ui::Control::eventFilter(watched, event);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
