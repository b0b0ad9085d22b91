#pragma once
// The custom-drawn push button of every window, and the base of the check box: four visual
// states with a colour triple and an optional image each, a caption of one or more lines, an
// optional check glyph, an optional progress fill and a tooltip. GUI thread only.
#include "platform/event.h"
#include "platform/ui/control.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraXuanZhongKuangChanXuanLei1;

class rg_VelmoraAnNiu1 : public plat::ui::Control {
public:
    // Size of a button that its owner places without a rectangle of its own (design pixels).
    static constexpr int DesignWidth = 500;
    static constexpr int DesignHeight = 350;
    // The leave poll's timer.
    static constexpr int LeavePollTimer = 1000;
    static constexpr int LeavePollInterval = 50;
    // A release this soon after a press that arrived as a double click counts as a press too.
    static constexpr quint32 QuickPressMs = 500;
    // The radio glyph cache holds one entry per pixel size below this.
    static constexpr int GlyphCacheSize = 1000;

    enum VisualState : qint32 { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit rg_VelmoraAnNiu1(QWidget* parent = nullptr);
    ~rg_VelmoraAnNiu1() override;

    // Members the owners read and write directly, then call rg_Redraw (or rg_RebuildImages for
    // the image sizes). Colours are 0x00BBGGRR; in the quads -2 means the normal state's value,
    // 0xFF000000 rg_ParentBackColor and -1 the button face.
    qint32 rg_NoTabStop = 0;
    qint32 rg_CheckMode = 0;
    qint32 rg_ProgressColor = 0xFFFFFF;
    qint32 rg_VisualState = Normal;
    QString rg_TipText;
    qint32 rg_Centred = 1;
    QString rg_FontText;
    qint32 rg_MultiLine = 0;
    qint32 rg_RadioStyle = 0;
    qint32 rg_GlyphStyle = 0;  // check mode: 0 state image, 1 glyph of client height, 2 glyph of text height
    qint32 rg_Checked = 0;
    qint32 rg_HoverImageTransform = 0;  // 1/2/3 rotate 90/180/270, 4 median, 5 mean
    qint32 rg_HoverBrightness = 0;
    qint32 rg_AutoRedraw = 1;
    qint32 rg_ProgressPercent = 0;
    qint32 rg_ImageDrawWidth = 0;
    qint32 rg_ImageDrawHeight = 0;
    qint32 rg_Shown = 0;
    qint32 rg_PressSeen = 0;
    rg_VelmoraXuanZhongKuangChanXuanLei1* rg_RadioGroup = nullptr;
    qint32 rg_HasFocus = 0;
    qint64 rg_LastPressTick = 0;
    qint32 rg_MoveX = 0;
    qint32 rg_MoveY = 0;
    qint32 rg_MoveScreenX = 0;
    qint32 rg_MoveScreenY = 0;
    qint32 rg_HoverDelay = 0;
    qint64 rg_HoverSince = -1;  // 0 armed, -1 entered already fired (or not hovering)
    qint32 rg_HoverPoint = 0;
    qint32 rg_ImageFill = 0;
    qint32 rg_ImageGap = 5;
    qint32 rg_LeftPadding = 5;
    qint32 rg_CentreLines = 1;
    qint32 rg_TransparentColor = 0;
    qint32 rg_ParentBackColor = -1;
    qint32 rg_ImageHeight = 0;
    qint32 rg_ImageWidth = 0;
    qint32 rg_IconColor = 0;
    qint32 rg_TextHeight = 0;
    std::array<QByteArray, 4> rg_ImageData;
    QImage rg_NormalBitmap;
    QImage rg_HoverBitmap;
    QImage rg_PressedBitmap;
    QImage rg_DisabledBitmap;
    std::array<qint32, 4> rg_TextColors{0, 0x0000FF, -2, 0xC0C0C0};
    std::array<qint32, 4> rg_BackColors{0xECECEC, 0xFBF1E5, 0xFBF1E5, -2};
    std::array<qint32, 4> rg_BorderColors{0xC0C0C0, 0xDB8417, -2, -2};

    // Events; each handler gets the button and the binding's extra value first.
    plat::Event<void(rg_VelmoraAnNiu1*, qint64, qint32 x, qint32 y, qint32 keys)> rg_MouseMoved;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64)> rg_Clicked;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64)> rg_DoubleClicked;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64)> rg_RightClicked;
    // Fired after a press toggled rg_Checked; 1 undoes the toggle and drops the click.
    plat::Event<qint32(rg_VelmoraAnNiu1*, qint64)> rg_CheckChanging;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64)> rg_MouseEntered;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64)> rg_MouseLeft;
    plat::Event<void(rg_VelmoraAnNiu1*, qint64, qint32 key, qint32 modifiers)> rg_KeyDown;

    using ClickHandler = std::function<void(rg_VelmoraAnNiu1*, qint64)>;

    void rg_SetCaption(const QString& caption);
    QString rg_GetCaption() const { return m_caption; }
    void rg_SetFontText(const QString& fontText);
    void rg_ApplyFont(const QString& fontText, qint32 noRedraw, qint32 forceImages);
    void rg_SetTipText(const QString& text);
    void rg_SetChecked(qint32 checked);
    void rg_SetThemeColor(qint32 color);
    void rg_ApplyThemeColor(qint32 color);
    void rg_SetBackColor(qint32 color);
    void rg_SetBorderColor(qint32 color);
    void rg_SetPaleGreenColors();
    void rg_SetImageSize(qint32 size);
    void rg_SetImageHeight(qint32 height);
    void rg_SetImageFromResource(qint32 resourceId);
    void rg_SetBitmapFromResource(qint32 resourceId);
    void rg_BuildStateImage(QByteArray& source, QImage& target, qint32 noRedraw);
    // How rg_BuildStateImage renders a picture: its size in pixels, the image format and the
    // background (a colour for the icon makes an opaque picture on that colour).
    struct StateImageRender {
        QSize pixels;
        qint32 format = 0;
        qint32 background = 0;
    };
    StateImageRender stateImageRender() const;
    void rg_RebuildImages(qint32 noRedraw);
    void rg_Redraw();
    // A null handler unbinds.
    void rg_SetClickedHandler(ClickHandler handler, const plat::EventReceiver* receiver, qint64 extra = 0);
    void rg_SetRightClickedHandler(ClickHandler handler, const plat::EventReceiver* receiver, qint64 extra = 0);
    // Copies every member listed above and the caption; event bindings stay.
    void rg_CopyFrom(const rg_VelmoraAnNiu1& other);
    // Unbinds the events, drops the images and closes the window.
    void rg_Destroy();

    // The check glyph at (left, top) of size x size pixels: the radio icons in radio style,
    // else a box.
    void rg_DrawCheckGlyph(qint32 left, qint32 top, qint32 size, bool checked, bool hover);

    // How many drawings there were (tests).
    int drawCount() const { return m_drawCount; }

    qint32 backgroundColor() const override;

protected:
    void onCreated() override;
    void onShown() override;
    void onResized(int width, int height) override;
    void onTimer(int id) override;
    void onMouseMove(int x, int y, int keys) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;
    void onRButtonUp(int x, int y, int keys) override;
    void onRButtonDblClk(int x, int y, int keys) override;
    bool onKeyDown(int virtualKey, int modifiers) override;
    void onFocusIn() override { rg_HasFocus = 1; }
    void onFocusOut() override { rg_HasFocus = 0; }

private:
    struct Colors {
        qint32 text, back, border;
    };
    Colors resolvedColors(int state) const;
    qint32 resolveCode(qint32 code) const;
    int drawingState() const;
    const QImage& chooseStateImage(int state);
    // False when a handler destroyed the button.
    bool leftPress();
    void rightPress();
    bool quickRepeat() const;

    QString m_caption;
    int m_drawCount = 0;
};

// The hover picture derived from the normal one: the brightness added to every channel when it
// is not 0, else the transform (1/2/3 rotation by 90/180/270 degrees clockwise, 4 a 3x3 median of
// whole colour values, 5 a 3x3 mean per channel; the outermost rows and columns stay). A null
// picture when there is nothing to derive.
QImage deriveHoverImage(const QImage& normal, qint32 brightness, qint32 transform);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
