/*
 * Builds the banner in two stages and then runs it from two timers. onCreate binds the handlers,
 * reads the addresses and creates the fixed children; rg_InitOnCreated then lets the host react,
 * creates the tool slots in use from the right edge inwards and starts the news timer. Clicks on
 * pictures and links either open an address or go to the host as events. The animation timer moves
 * the logo between two bounds, and the news timer fires one download whose waits let events run,
 * so that code checks after each request that the banner still exists.
 */
#include "web/brand_banner.h"

#include "config/config_store.h"
#include "config/product_texts.h"
#include "controls/control_state_store.h"
#include "pickers/input_box.h"
#include "platform/active_runs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scale.h"
#include "platform/ui/svg_kit.h"
#include "util/ui/title_hint.h"
#include "web/web_access.h"

#include <QEvent>
#include <QPointer>

namespace rg_Velmora_GongNengChuangKou {

using plat::ui::Hyperlink;
using plat::ui::Timer;

const QString rg_VelmoraPinPaiHengFuLei1::SettingsSection = QStringLiteral("品牌横幅");

namespace {

const QString LinkFont = QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
constexpr qint32 White = 0xFFFFFF;
// In milliseconds: at one pixel per tick the logo moves at most about 50 pixels a second.
constexpr int AnimationInterval = 20;
// The news is a small picture and a short text; anything larger is not news.
constexpr qint64 NewsIconCap = 256 * 1024;
constexpr qint64 NewsTextCap = 16 * 1024;
// Also the base text that applyNewsText extends when the downloaded text begins with a single
// asterisk.
const QString NewsTip = QStringLiteral("最新推荐包括官方新出软件、升级记录等信息。");

// The setting holds the address up to "NewsInfo/".
QString newsFolderFromSetting(QString address)
{
    // An empty setting stays empty, because downloadNews takes an empty folder as nothing to
    // fetch; adding the suffix would turn it into "/NewsInfo/". A setting "a/b" and a setting
    // "a/b/" both give "a/b/NewsInfo/".
    if (address.isEmpty())
        return address;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address + QStringLiteral("NewsInfo/");
}

// An SVG document the SVG kit may draw. The closing tag is looked for with ASCII letters only
// folded (QByteArray::toLower leaves other bytes alone). A document from the network that names
// anything outside itself never reaches the renderer: it would open local files and devices.
// Whether it parses and gives itself a size is learnt in the render process.
bool isDrawableSvg(const QByteArray& body)
{
    // An empty body has no closing tag and is refused here. The lower-case copy serves the tag
    // search only; the second check sees the body as it came.
    return body.toLower().contains("</svg>") && plat::ui::isSelfContainedSvg(body);
}

// Shared by every banner of the process.
bool g_movingLeft = false;

rg_VelmoraPinPaiHengFuLei1::UsageNotesPresenter& usageNotesPresenter()
{
    // Created on first use and handed out by reference, so setUsageNotesPresenter can exchange it
    // in place.
    static rg_VelmoraPinPaiHengFuLei1::UsageNotesPresenter presenter;
    return presenter;
}

double scale() { return plat::ui::scaleFactor(); }

// The visited colour equals the normal one, so a link looks the same after it has been opened.
void styleLink(Hyperlink& link, const QString& caption, const QString& tip, qint32 normal, qint32 hover)
{
    link.setFontDescription(LinkFont);
    link.setBackColor(White);
    link.setCaption(caption);
    link.setTipText(tip);
    link.setLinkColor(normal);
    link.setVisitedColor(normal);
    link.setHoverColor(hover);
}

// All three states get the banner's own white for face and border, so the picture seems to lie
// directly on the strip and only the hover brightness marks it as a button.
void stylePictureButton(rg_VelmoraAnNiu1& button)
{
    button.setCursor(Qt::PointingHandCursor);
    button.rg_ImageFill = 0;
    button.rg_LeftPadding = 0;
    button.rg_HoverBrightness = 30;
    for (int state = 0; state < 3; ++state) {
        button.rg_BackColors[size_t(state)] = White;
        button.rg_BorderColors[size_t(state)] = White;
    }
}

}  // namespace

qint32 bannerBitmapId(int button, double s)
{
    // Each button owns five consecutive ids, one per scale step, and a scale between two steps
    // takes the larger one. Button 2 at 1.25 gives 548 + 10 + 1 = 559; at 1.3 it gives 560.
    const int column = s <= 1.0 ? 0 : s <= 1.25 ? 1 : s <= 1.5 ? 2 : s <= 1.75 ? 3 : 4;
    return 548 + 5 * button + column;
}

void rg_SetToolSlotCaption(Hyperlink& link, const QString& text)
{
    link.setCaption(text);
    link.setLinkColor(0xFF0090);
    link.setVisitedColor(0xFF0090);
    link.setBackColor(White);
    link.setFontDescription(LinkFont);
    link.redraw();
}

void rg_ShowToolSlotIcon(rg_VelmoraAnNiu1& button, qint32 resourceId)
{
    button.rg_ImageWidth = 52;
    button.rg_ImageHeight = 52;
    button.rg_IconColor = -1;
    button.rg_SetImageFromResource(resourceId);
    button.rg_LeftPadding = 0;
    button.rg_HoverBrightness = 30;
    button.rg_BackColors.fill(White);
    button.rg_BorderColors.fill(White);
}

rg_VelmoraPinPaiHengFuLei1::rg_VelmoraPinPaiHengFuLei1(QWidget* parent) : plat::ui::Control(parent)
{
    // Lists 548 to 567, the same range bannerBitmapId covers for buttons 0 to 3 with five columns
    // each.
    for (int i = 0; i < int(rg_LogoBitmapIds.size()); ++i)
        rg_LogoBitmapIds[size_t(i)] = 548 + i;
    // The scale is read once here to choose the bitmaps, before any child has a window.
    const double s = scale();
    rg_LogoButton.rg_SetBitmapFromResource(bannerBitmapId(0, s));
    rg_UsageNotesButton.rg_SetBitmapFromResource(bannerBitmapId(1, s));
    rg_HomeButton.rg_SetBitmapFromResource(bannerBitmapId(2, s));
    rg_SupportButton.rg_SetBitmapFromResource(bannerBitmapId(3, s));
}

rg_VelmoraPinPaiHengFuLei1::~rg_VelmoraPinPaiHengFuLei1()
{
    // No event may reach a banner that is being taken apart.
    detachEvents();
    rg_AnimationTimer.setInterval(0);
    rg_NewsTimer.setInterval(0);
    // A news request still running belongs to a tick further down the stack: cut it short.
    stopNewsDownload();
}

bool rg_VelmoraPinPaiHengFuLei1::animationMovingLeft() { return g_movingLeft; }
void rg_VelmoraPinPaiHengFuLei1::setAnimationMovingLeft(bool left) { g_movingLeft = left; }

rg_VelmoraPinPaiHengFuLei1::UsageNotesPresenter
rg_VelmoraPinPaiHengFuLei1::setUsageNotesPresenter(UsageNotesPresenter presenter)
{
    // The old presenter is moved out before the new one is assigned, so the caller gets it back
    // intact and can restore it later.
    UsageNotesPresenter previous = std::move(usageNotesPresenter());
    usageNotesPresenter() = std::move(presenter);
    return previous;
}

// --- set-up by the host ----------------------------------------------------------------------

void rg_VelmoraPinPaiHengFuLei1::rg_SetHomePageUrl(const QString& address)
{
    // "-1" is the host's way to hide the home link; an empty address has nothing to open either.
    m_homeShown = address != QStringLiteral("-1") && !address.isEmpty();
    rg_HomeLink.setAddress(address);
    rg_HomeAddress = address;
    // Before creation only the values are stored; rg_CreateChildren applies the visibility once
    // the children have windows.
    if (!hasWindow())
        return;
    placeHomeGroup();
    const rg_VelmoraAnNiu1& anchor = m_homeShown ? rg_HomeButton : rg_SupportButton;
    // The left turning point of the logo follows the last picture shown before it, 20 pixels
    // beyond its right edge. At scale 1 that is 212 + 96 + 20 = 328 with the home group and 112 +
    // 96 + 20 = 228 without it.
    rg_AnimationBound.setRect(anchor.x() + anchor.width() + 20, KeepCoordinate, KeepSize, KeepSize);
}

void rg_VelmoraPinPaiHengFuLei1::placeHomeGroup()
{
    // Picture and link change together. The flag starts false, so the home group stays hidden
    // until the host supplies an address.
    rg_HomeLink.setVisible(m_homeShown);
    rg_HomeButton.setVisible(m_homeShown);
}

void rg_VelmoraPinPaiHengFuLei1::rg_ShowToolSlot1()
{
    rg_ShowToolSlotIcon(rg_ToolSlotButtons[0], 509);
    // rg_InitOnCreated creates windows only for slots holding 1 here. The mark must therefore be
    // set by the time the rg_Created handlers return; a slot marked later gets no window from that
    // pass.
    rg_ToolSlotUsed[0] = 1;
}

void rg_VelmoraPinPaiHengFuLei1::rg_ShowToolSlot2()
{
    rg_ShowToolSlotIcon(rg_ToolSlotButtons[1], 510);
    rg_ToolSlotUsed[1] = 1;
}

void rg_VelmoraPinPaiHengFuLei1::rg_ShowToolSlot3()
{
    rg_ShowToolSlotIcon(rg_ToolSlotButtons[2], 511);
    rg_ToolSlotUsed[2] = 1;
}

void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot1Caption(const QString& text)
{
    rg_SetToolSlotCaption(rg_ToolSlotLinks[0], text);
}
void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot2Caption(const QString& text)
{
    rg_SetToolSlotCaption(rg_ToolSlotLinks[1], text);
}
void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot3Caption(const QString& text)
{
    rg_SetToolSlotCaption(rg_ToolSlotLinks[2], text);
}

void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot1Tip(const QString& text)
{
    rg_ToolSlotLinks[0].setTipText(text);
    rg_ToolSlotButtons[0].rg_SetTipText(text);
}
void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot2Tip(const QString& text)
{
    rg_ToolSlotLinks[1].setTipText(text);
    rg_ToolSlotButtons[1].rg_SetTipText(text);
}
void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlot3Tip(const QString& text)
{
    rg_ToolSlotLinks[2].setTipText(text);
    rg_ToolSlotButtons[2].rg_SetTipText(text);
}

// Widths are in unscaled units and are multiplied by the scale factor at layout, so 120 becomes
// 180 pixels at 1.5. Like the slot marks, they are read when the slots are created.
void rg_VelmoraPinPaiHengFuLei1::rg_SetToolSlotWidths() { rg_ToolSlotWidths.fill(120); }

// --- creation --------------------------------------------------------------------------------

void rg_VelmoraPinPaiHengFuLei1::onCreate()
{
    // Handlers are bound before the children get their windows, so an event raised during creation
    // already finds its handler.
    rg_BindEvents();
    rg_CreateChildren();
}

void rg_VelmoraPinPaiHengFuLei1::bindButton(rg_VelmoraAnNiu1& button)
{
    button.rg_Clicked.bind(this, [this](rg_VelmoraAnNiu1* b, qint64) { rg_OnButtonClicked(b); });
    button.rg_RightClicked.bind(this, [this](rg_VelmoraAnNiu1* b, qint64) { rg_OnButtonRightClicked(b); });
}

void rg_VelmoraPinPaiHengFuLei1::bindLink(Hyperlink& link)
{
    // Links react to the press, not to the release. A right press on a link is reported to the
    // host whichever link it was, whereas among the buttons only the support picture reports one.
    link.leftButtonDown.bind(this, [this](Hyperlink* l, qint64, qint32, qint32) { rg_OnLinkPressed(l); });
    link.rightButtonDown.bind(this, [this](Hyperlink*, qint64, qint32, qint32) { rg_FireRightClicked(); });
}

void rg_VelmoraPinPaiHengFuLei1::rg_BindEvents()
{
    // Covers the fixed children only; the tool slots are bound in rg_InitOnCreated, where it is
    // known which of them are in use.
    for (Hyperlink* link : {&rg_HomeLink, &rg_UsageNotesLink, &rg_SupportLink, &rg_NewsLink})
        bindLink(*link);
    for (rg_VelmoraAnNiu1* button :
         {&rg_LogoButton, &rg_HomeButton, &rg_SupportButton, &rg_UsageNotesButton, &rg_NewsButton})
        bindButton(*button);
    for (Timer* timer : {&rg_AnimationTimer, &rg_NewsTimer})
        timer->tick.bind(this, [this](Timer* t, qint64) { rg_HandleTimers(t); });
}

void rg_VelmoraPinPaiHengFuLei1::readSettings()
{
    QString supportAccount, supportAddress, newsAddress;
    {
        const rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei* store = &rg_Velmora_MingLingJi::rg_SharedControlStateStore;
        m_siteAddress = store->rg_GetRawText(SettingsSection, QStringLiteral("官网地址"), QString());
        supportAccount = store->rg_GetRawText(SettingsSection, QStringLiteral("客服账号"), QString());
        supportAddress = store->rg_GetRawText(SettingsSection, QStringLiteral("客服地址"), QString());
        newsAddress = store->rg_GetRawText(SettingsSection, QStringLiteral("最新推荐地址"), QString());
        m_newsFolder = newsFolderFromSetting(
            store->rg_GetRawText(SettingsSection, QStringLiteral("最新推荐文件夹地址"), QString()));
    }
    rg_SupportLink.setCaption(supportAccount);
    rg_SupportLink.setAddress(supportAddress);
    rg_NewsLink.setAddress(newsAddress);
    // A link group without an address has nothing to offer and is not shown.
    m_supportShown = !supportAddress.isEmpty();
    m_newsShown = !newsAddress.isEmpty();
}

void rg_VelmoraPinPaiHengFuLei1::rg_CreateChildren()
{
    // Must come first: the support link's caption comes from the settings and is passed back
    // through styleLink below, and the visibility flags are needed at the end.
    readSettings();

    const QString homeTip = QStringLiteral("进入软件主页可以查看最新版本");
    const QString notesTip = QStringLiteral("显示有关软件的使用说明");
    const QString supportTip = QStringLiteral("使用QQ联系客服");
    const QString newsTip = NewsTip;

    styleLink(rg_HomeLink, QStringLiteral("软件主页"), homeTip, 0xFF8800, 0x8050FF);
    rg_HomeLink.createWindow(this, 212, 66, 96, 22, 101);
    styleLink(rg_UsageNotesLink, QStringLiteral("疑点说明"), notesTip, 0x00A800, 0xFF2FA7);
    rg_UsageNotesLink.createWindow(this, 9, 66, 96, 22, 102);
    styleLink(rg_SupportLink, rg_SupportLink.caption(), supportTip, 0xFF8800, 0x8050FF);
    rg_SupportLink.createWindow(this, 112, 66, 96, 22, 103);

    rg_AnimationTimer.setInterval(AnimationInterval);
    // Minimizing changes the state of the top-level window, not of the banner, so the banner
    // watches that window's events as well as its own.
    window()->installEventFilter(this);
    // Evaluated at once because the banner may be created before its window is shown; the show
    // events start the movement later.
    restAnimationWhileUnseen();
    // An invisible marker: its x is the logo's left turning point in rg_HandleTimers. It starts at
    // 413, just right of the news picture, which ends at 314 + 96 = 410.
    rg_AnimationBound.createWindow(this, 413, 0, 13, 96, 105);
    rg_AnimationBound.hide();

    const std::pair<rg_VelmoraAnNiu1*, QString> pictures[] = {
        {&rg_LogoButton, QStringLiteral("点击进入官网首页")},
        {&rg_HomeButton, homeTip},
        {&rg_SupportButton, supportTip},
        {&rg_UsageNotesButton, notesTip},
    };
    for (const auto& [button, tip] : pictures)
        stylePictureButton(*button);
    rg_LogoButton.createWindow(this, 467, 8, 210, 70, 106);
    rg_HomeButton.createWindow(this, 212, 1, 96, 64, 107);
    rg_SupportButton.createWindow(this, 112, 1, 96, 64, 108);
    rg_UsageNotesButton.createWindow(this, 9, 1, 96, 64, 109);
    for (const auto& [button, tip] : pictures)
        button->rg_SetTipText(tip);

    rg_BottomRule.setBackColor(White);
    rg_BottomRule.setBorder(plat::ui::StaticLabel::Border::StaticEdge);
    // The width is provisional; rg_OnResized sets it to the banner's width.
    rg_BottomRule.createWindow(this, 0, 90, 1677, 2, 110);

    styleLink(rg_NewsLink, QStringLiteral("最新推荐"), newsTip, 0xFF8800, 0x8050FF);
    rg_NewsLink.createWindow(this, 314, 66, 96, 22, 112);
    stylePictureButton(rg_NewsButton);
    rg_NewsButton.rg_ImageWidth = 55;
    rg_NewsButton.rg_ImageHeight = 55;
    rg_NewsButton.rg_IconColor = -1;
    rg_NewsButton.createWindow(this, 314, 1, 96, 64, 113);
    // The built-in picture is in place before any download, so a fetch that fails or is refused
    // leaves a complete button.
    rg_NewsButton.rg_SetImageFromResource(547);
    rg_NewsButton.rg_SetTipText(newsTip);

    // Visibility is settled last, when both halves of each group exist, so a picture never remains
    // without its link.
    placeHomeGroup();
    rg_SupportLink.setVisible(m_supportShown);
    rg_SupportButton.setVisible(m_supportShown);
    rg_NewsLink.setVisible(m_newsShown);
    rg_NewsButton.setVisible(m_newsShown);
}

void rg_VelmoraPinPaiHengFuLei1::rg_InitOnCreated()
{
    // The host's handler may destroy the banner, so a guarded pointer is tested before any member
    // is touched again. The handler runs ahead of the slot loop and the timer start, so slot
    // marks, widths and the news delay it sets still take effect.
    QPointer<rg_VelmoraPinPaiHengFuLei1> self(this);
    rg_Created.fire(this, rg_Created.extra());
    if (!self)
        return;
    if (QWidget* host = parentWidget())
        rg_Velmora_MingLingJi::rg_FillCaptionVersion(host);

    const double s = scale();
    rg_BottomRule.setRect(KeepCoordinate, int(91 * s), KeepSize, KeepSize);

    // Read once before the loop. A slot preset by the host is kept; otherwise every pass
    // overwrites the pointer, and it ends at the last used slot, which is the leftmost one and the
    // logo's right limit.
    const bool firstUnset = rg_FirstToolSlot == nullptr;
    const int clientWidth = width();
    const int slotHeight = int(64 * s);
    const int linkTop = rg_UsageNotesLink.y();
    const int linkHeight = int(22 * s);
    int acc = 0;
    for (int i = 0; i < SlotCount; ++i) {
        if (rg_ToolSlotUsed[size_t(i)] != 1)
            continue;
        const int w = int(s * rg_ToolSlotWidths[size_t(i)]);
        acc += w;
        // Slots are stacked leftwards from a 10-unit right margin, and unused ones take no room.
        // At scale 1 in a banner 1086 wide with two slots of 96, x is 1086 - 10 - 96 = 980 for the
        // first and 884 for the second.
        const int x = clientWidth - int(10 * s) - acc;
        rg_VelmoraAnNiu1& button = rg_ToolSlotButtons[size_t(i)];
        button.setCursor(Qt::PointingHandCursor);
        // The numbers are already multiplied by the scale factor, hence pixels and not design
        // units.
        button.createWindow(this, x, 1, w, slotHeight, 0xFFFF, Units::Pixels);
        button.show();
        bindButton(button);
        // Ends as the distance from the leftmost slot to the right edge, 1086 - 884 = 202 in the
        // example above; it stays 0 without slots.
        rg_ToolSlotReserve = clientWidth - button.x();
        if (firstUnset)
            rg_FirstToolSlot = &button;
        rg_LastToolSlot = &button;
        Hyperlink& link = rg_ToolSlotLinks[size_t(i)];
        link.createWindow(this, x, linkTop, w, linkHeight, 0xFFFF, Units::Pixels);
        link.show();
        bindLink(link);
    }

    // The default of 2 gives 2000 ms. Zero and negative delays both give interval 0, which leaves
    // the timer stopped, so no news is fetched.
    rg_NewsTimer.setInterval(rg_NewsDelaySeconds < 0 ? 0 : 1000 * rg_NewsDelaySeconds);
}

void rg_VelmoraPinPaiHengFuLei1::onResized(int, int) { rg_OnResized(); }

void rg_VelmoraPinPaiHengFuLei1::rg_OnResized()
{
    const double s = scale();
    rg_BottomRule.setRect(KeepCoordinate, KeepCoordinate, width(), KeepSize);
    // The height is fixed by the scale: the rule's top plus 2 pixels, so 136 + 2 = 138 at 1.5,
    // where 136.5 is cut to 136. Resizing only on a difference ends the recursion when the resize
    // calls this handler again.
    const int wanted = int(91 * s) + 2;
    if (height() != wanted)
        resize(width(), wanted);
    // Off by default, in which case the slots keep the positions given at creation.
    if (rg_RelayoutOnResize == 0)
        return;
    int acc = 0;
    for (int i = 0; i < SlotCount; ++i) {
        // A resize can arrive before rg_InitOnCreated has created the slots, so one without a
        // window is skipped.
        if (rg_ToolSlotUsed[size_t(i)] != 1 || !rg_ToolSlotButtons[size_t(i)].hasWindow())
            continue;
        acc += int(s * rg_ToolSlotWidths[size_t(i)]);
        // The same arithmetic as in rg_InitOnCreated; the two must agree, or the slots would jump
        // on the first resize.
        const int x = width() - int(10 * s) - acc;
        rg_ToolSlotButtons[size_t(i)].setRect(x, KeepCoordinate, KeepSize, KeepSize);
        rg_ToolSlotLinks[size_t(i)].setRect(x, KeepCoordinate, KeepSize, KeepSize);
    }
}

// --- input -----------------------------------------------------------------------------------

void rg_VelmoraPinPaiHengFuLei1::onLButtonDown(int, int, int) { rg_Pressed.fire(this, rg_Pressed.extra()); }

int rg_VelmoraPinPaiHengFuLei1::slotIndexOfButton(const rg_VelmoraAnNiu1* button) const
{
    // Compares addresses, as the slots live in a fixed array. The result is the zero-based number
    // the host receives, and -1 stands for a button that is not a slot.
    for (int i = 0; i < SlotCount; ++i)
        if (button == &rg_ToolSlotButtons[size_t(i)])
            return i;
    return -1;
}

int rg_VelmoraPinPaiHengFuLei1::slotIndexOfLink(const Hyperlink* link) const
{
    for (int i = 0; i < SlotCount; ++i)
        if (link == &rg_ToolSlotLinks[size_t(i)])
            return i;
    return -1;
}

// A picture opens the address its link holds at the moment of the click, so a changed address
// needs no second update here. The usage notes picture goes through the link handler, which gives
// the host its chance to answer first.
qint32 rg_VelmoraPinPaiHengFuLei1::rg_OnButtonClicked(rg_VelmoraAnNiu1* button)
{
    if (button == &rg_LogoButton)
        Hyperlink::openAddress(m_siteAddress);
    else if (button == &rg_NewsButton)
        Hyperlink::openAddress(rg_NewsLink.address());
    else if (button == &rg_SupportButton)
        Hyperlink::openAddress(rg_SupportLink.address());
    else if (button == &rg_HomeButton)
        Hyperlink::openAddress(rg_HomeLink.address());
    else if (button == &rg_UsageNotesButton)
        rg_OnLinkPressed(&rg_UsageNotesLink);
    else if (const int slot = slotIndexOfButton(button); slot >= 0)
        rg_FireToolSlotClicked(slot);
    return 0;
}

qint32 rg_VelmoraPinPaiHengFuLei1::rg_OnButtonRightClicked(rg_VelmoraAnNiu1* button)
{
    if (button == &rg_LogoButton)
        rg_AnimationTimer.setInterval(rg_AnimationTimer.interval() == 0 ? AnimationInterval : 0);
    else if (button == &rg_SupportButton)
        rg_FireRightClicked();
    return 0;
}

qint32 rg_VelmoraPinPaiHengFuLei1::rg_OnLinkPressed(Hyperlink* link)
{
    if (link == &rg_UsageNotesLink) {
        // With no handler bound the answer is 0, so the built-in notes open by default.
        if (rg_UsageNotesRequested.fireOr(0, this, rg_UsageNotesRequested.extra()) != 0)
            return 0;
        showUsageNotes();
    } else if (const int slot = slotIndexOfLink(link); slot >= 0) {
        rg_FireToolSlotClicked(slot);
    }
    return 0;
}

void rg_VelmoraPinPaiHengFuLei1::showUsageNotes()
{
    const QString title;
    const QString text = rg_Velmora_MingLingJi::rg_ProductDescription;
    const QString label = QStringLiteral("疑点说明");
    // An empty std::function tests false, and the shared input box below is used.
    if (const UsageNotesPresenter& presenter = usageNotesPresenter()) {
        presenter(title, text, label);
        return;
    }
    // The shared input box in its display-only form (no result wanted): the description in its
    // text area, the label above it.
    std::optional<QString> none;
    rg_Velmora_MingLingJi::rg_ShowInputBox(QString(), text, label, title, none);
}

qint32 rg_VelmoraPinPaiHengFuLei1::rg_FireRightClicked()
{
    return rg_RightClicked.fireOr(0, this, rg_RightClicked.extra());
}

qint32 rg_VelmoraPinPaiHengFuLei1::rg_FireToolSlotClicked(qint32 slot)
{
    // The slot number counts from 0: the slot filled by rg_ShowToolSlot1 is reported as 0.
    return rg_ToolSlotClicked.fireOr(0, this, rg_ToolSlotClicked.extra(), slot);
}

void rg_VelmoraPinPaiHengFuLei1::restAnimationWhileUnseen()
{
    const QWidget* top = window();
    // Qt still counts a minimized window as visible, so the minimized state has to be asked for
    // separately.
    rg_AnimationTimer.setResting(!isVisible() || !top->isVisible() || top->isMinimized());
}

void rg_VelmoraPinPaiHengFuLei1::showEvent(QShowEvent* event)
{
    plat::ui::Control::showEvent(event);
    restAnimationWhileUnseen();
}

void rg_VelmoraPinPaiHengFuLei1::hideEvent(QHideEvent* event)
{
    plat::ui::Control::hideEvent(event);
    restAnimationWhileUnseen();
}

bool rg_VelmoraPinPaiHengFuLei1::eventFilter(QObject* watched, QEvent* event)
{
    // The window's events are only observed: they go on to the base class and are never swallowed
    // here.
    if (watched == window()) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            restAnimationWhileUnseen();
            break;
        default:
            break;
        }
    }
    return plat::ui::Control::eventFilter(watched, event);
}

// --- timers ----------------------------------------------------------------------------------

qint32 rg_VelmoraPinPaiHengFuLei1::rg_HandleTimers(Timer* timer)
{
    if (timer == &rg_AnimationTimer) {
        // One pixel per tick; the tick itself returns to the event loop at once, which keeps the
        // window answering without pumping here.
        if (g_movingLeft) {
            rg_LogoButton.move(rg_LogoButton.x() - 1, rg_LogoButton.y());
            // The turn comes after the bound is passed, so the logo oversteps by one pixel: with
            // the bound at 413 it reaches 412 and then goes right.
            if (rg_LogoButton.x() < rg_AnimationBound.x())
                g_movingLeft = false;
        } else {
            rg_LogoButton.move(rg_LogoButton.x() + 1, rg_LogoButton.y());
            // The right limit is the leftmost tool slot, or the banner's edge when there are no
            // slots. At scale 1 in a banner 1086 wide without slots, a logo 210 wide turns at x =
            // 867, the first position where its right edge exceeds 1076.
            const int rightBound = rg_FirstToolSlot  ? rg_FirstToolSlot->x()
                                   : rg_LastToolSlot ? rg_LastToolSlot->x()
                                                     : width();
            if (rg_LogoButton.x() + rg_LogoButton.width() > rightBound - int(10 * scale()))
                g_movingLeft = true;
        }
    } else if (timer == &rg_NewsTimer) {
        if (!hasWindow())
            return 0;
        // Stopped first: events run while the requests wait, and the download happens once.
        rg_NewsTimer.setInterval(0);
        downloadNews();
    }
    return 0;
}

// --- news --------------------------------------------------------------------------------------

void rg_VelmoraPinPaiHengFuLei1::stopNewsDownload()
{
    // Nothing here sets the flag back, so the stop is final for this banner. It is tested both
    // before a download starts and between its two requests.
    m_newsStopped = true;
    m_newsIconRender.stop();
    if (m_newsAccess)
        m_newsAccess->setStopRequested(true);
}

void rg_VelmoraPinPaiHengFuLei1::downloadNews()
{
    // A non-null m_newsAccess means a download is already waiting further down the stack; a nested
    // one would overwrite the pointer and clear it too early.
    if (m_newsFolder.isEmpty() || m_newsStopped || m_newsAccess)
        return;
    // A local copy, because the banner and its member may disappear while a request waits.
    const QString folder = m_newsFolder;
    // Events run while a request waits, and one of them may take the banner away: after each
    // request only the guarded reference tells whether it is still there.
    const QPointer<rg_VelmoraPinPaiHengFuLei1> self(this);
    const auto bannerAlive = [&self] { return self && self->hasWindow(); };
    rg_Velmora_MingLingJi::rg_VelmoraWangYeFangWenLei access;
    // Points to an object on this stack frame. Locals are destroyed in reverse order, so Release
    // clears the pointer before the web object itself goes, on every way out of the function.
    m_newsAccess = &access;
    struct Release {
        const QPointer<rg_VelmoraPinPaiHengFuLei1>& banner;
        ~Release()
        {
            // With the banner gone the guarded reference is null, and nothing is written into
            // freed memory.
            if (banner)
                banner->m_newsAccess = nullptr;
        }
    } release{self};
    // A close request while the download waits aborts it; the window closes once it has returned.
    const plat::ActiveRuns::Guard running([&access] { access.setStopRequested(true); });

    // Direct connection, no Referer, the default User-Agent.
    const auto fetch = [&](const QString& name, qint64 cap) {
        access.setBodySizeCap(cap);
        return access.rg_VisitPage(folder + name, std::nullopt, QString(), QString(), QStringLiteral("-1"));
    };
    const QByteArray icon = fetch(QStringLiteral("icon.svg"), NewsIconCap);
    // Has to precede the test of m_newsStopped below, which is a member and may be read only while
    // the banner exists.
    if (!bannerAlive())
        return;
    applyNewsIcon(icon);
    if (m_newsStopped)
        return;
    const QByteArray text = fetch(QStringLiteral("icon.txt"), NewsTextCap);
    if (!bannerAlive())
        return;
    applyNewsText(QString::fromUtf8(text));
}

void rg_VelmoraPinPaiHengFuLei1::applyNewsIcon(const QByteArray& body)
{
    if (!isDrawableSvg(body) || !rg_NewsButton.hasWindow())
        return;
    // A document from the network may pass the check and still hold the window for seconds or
    // take gigabytes to draw: it is drawn in the render process, and its picture arrives later (one
    // that does not come in time is dropped, and the built-in picture stays). The button's image
    // data keeps the built-in icon, so a later rebuild of its pictures never draws the downloaded
    // one in this process.
    const rg_VelmoraAnNiu1::StateImageRender render = rg_NewsButton.stateImageRender();
    // The requested size is captured by value, so the arriving picture is compared with what was
    // asked for even if the button has changed since.
    m_newsIconRender.start(body, render.pixels.width(), render.pixels.height(), render.background, render.format,
                           [this, size = render.pixels](const QByteArray& image) { showNewsIcon(image, size); });
}

void rg_VelmoraPinPaiHengFuLei1::showNewsIcon(const QByteArray& image, QSize size)
{
    const QImage picture = plat::ui::imageFromBytes(image);
    // Bytes that do not decode, or a picture of another size, leave the current picture in place.
    if (picture.isNull() || picture.size() != size || !rg_NewsButton.hasWindow())
        return;
    rg_NewsButton.rg_NormalBitmap = picture;
    // The hover picture is derived again from the new one when it is next needed.
    rg_NewsButton.rg_HoverBitmap = QImage();
    rg_NewsButton.rg_Redraw();
}

void rg_VelmoraPinPaiHengFuLei1::applyNewsText(const QString& text)
{
    // The leading asterisk marks a real news text. An empty answer, a lone "*" or an error page
    // starting with other characters changes nothing.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('*')))
        return;
    // Both tooltips show the text as it is (the controls escape it), never as rich text.
    if (text.at(1) == QLatin1Char('*')) {
        // Two asterisks replace the tip and one extends it: "**abc" shows "abc", while "*abc"
        // shows the current tip followed by "abc".
        const QString rest = text.mid(2);
        rg_NewsButton.rg_SetTipText(rest);
        rg_NewsLink.setTipText(rest);
    } else {
        rg_NewsButton.rg_SetTipText(rg_NewsButton.rg_TipText + text.mid(1));
        // Read back from the button after its update, so the link does not append the text a
        // second time and both tips agree.
        rg_NewsLink.setTipText(rg_NewsButton.rg_TipText);
    }
}

}  // namespace rg_Velmora_GongNengChuangKou
