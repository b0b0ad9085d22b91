#pragma once
// The brand strip across the top of the main window: a logo that slides to and fro, four link
// groups (a picture above a link: usage notes, support, home page, latest news), a rule along the
// bottom, and up to four tool slots at the right end that the host fills with its tools and whose
// clicks it receives. GUI thread only.
#include "controls/button.h"
#include "platform/event.h"
#include "platform/ui/control.h"
#include "platform/ui/hyperlink.h"
#include "platform/ui/static_label.h"
#include "platform/ui/svg_render_process.h"
#include "platform/ui/timer.h"

#include <QString>

#include <array>
#include <functional>

namespace rg_Velmora_MingLingJi {
class rg_VelmoraWangYeFangWenLei;
}

namespace rg_Velmora_GongNengChuangKou {

using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;

class rg_VelmoraPinPaiHengFuLei1 : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 1086;
    static constexpr int DesignHeight = 91;
    static constexpr int SlotCount = 4;
    // The settings section of the addresses and the support contact.
    static const QString SettingsSection;

    explicit rg_VelmoraPinPaiHengFuLei1(QWidget* parent = nullptr);
    ~rg_VelmoraPinPaiHengFuLei1() override;

    // Members, in the order they are built.
    plat::ui::Hyperlink rg_HomeLink;
    plat::ui::Hyperlink rg_UsageNotesLink;
    plat::ui::Hyperlink rg_SupportLink;
    plat::ui::Timer rg_AnimationTimer;
    plat::ui::StaticLabel rg_AnimationBound;
    rg_VelmoraAnNiu1 rg_LogoButton;
    rg_VelmoraAnNiu1 rg_HomeButton;
    rg_VelmoraAnNiu1 rg_SupportButton;
    rg_VelmoraAnNiu1 rg_UsageNotesButton;
    plat::ui::StaticLabel rg_BottomRule;
    plat::ui::Hyperlink rg_NewsLink;
    rg_VelmoraAnNiu1 rg_NewsButton;
    plat::ui::Timer rg_NewsTimer;
    qint32 rg_NewsDelaySeconds = 2;
    rg_VelmoraAnNiu1* rg_FirstToolSlot = nullptr;
    std::array<qint32, 20> rg_LogoBitmapIds{};
    QString rg_HomeAddress;
    std::array<qint32, SlotCount> rg_ToolSlotWidths{96, 96, 96, 96};
    rg_VelmoraAnNiu1* rg_LastToolSlot = nullptr;
    qint32 rg_ToolSlotReserve = 0;
    std::array<rg_VelmoraAnNiu1, SlotCount> rg_ToolSlotButtons;
    std::array<plat::ui::Hyperlink, SlotCount> rg_ToolSlotLinks;
    std::array<qint32, SlotCount> rg_ToolSlotUsed{};
    qint32 rg_RelayoutOnResize = 0;

    // Events; each handler gets the banner and the binding's extra value first. An unbound event
    // answers 0.
    plat::Event<qint32(rg_VelmoraPinPaiHengFuLei1*, qint64)> rg_RightClicked;
    plat::Event<qint32(rg_VelmoraPinPaiHengFuLei1*, qint64, qint32 slot)> rg_ToolSlotClicked;
    // Non-zero: the host showed its own notes and the built-in box stays closed.
    plat::Event<qint32(rg_VelmoraPinPaiHengFuLei1*, qint64)> rg_UsageNotesRequested;
    plat::Event<qint32(rg_VelmoraPinPaiHengFuLei1*, qint64)> rg_Pressed;
    plat::Event<qint32(rg_VelmoraPinPaiHengFuLei1*, qint64)> rg_Created;

    // Set up by the host before it creates the banner (tooltips may follow later).
    void rg_SetHomePageUrl(const QString& address);
    void rg_ShowToolSlot1();
    void rg_ShowToolSlot2();
    void rg_ShowToolSlot3();
    void rg_SetToolSlot1Caption(const QString& text);
    void rg_SetToolSlot2Caption(const QString& text);
    void rg_SetToolSlot3Caption(const QString& text);
    void rg_SetToolSlot1Tip(const QString& text);
    void rg_SetToolSlot2Tip(const QString& text);
    void rg_SetToolSlot3Tip(const QString& text);
    void rg_SetToolSlotWidths();

    // Handlers the banner binds to its own children.
    void rg_InitOnCreated();
    void rg_OnResized();
    qint32 rg_OnButtonClicked(rg_VelmoraAnNiu1* button);
    qint32 rg_OnButtonRightClicked(rg_VelmoraAnNiu1* button);
    qint32 rg_OnLinkPressed(plat::ui::Hyperlink* link);
    qint32 rg_HandleTimers(plat::ui::Timer* timer);
    qint32 rg_FireRightClicked();
    qint32 rg_FireToolSlotClicked(qint32 slot);

    // The addresses read from the settings at creation: the site the logo opens.
    QString siteAddress() const { return m_siteAddress; }
    // The folder the news tick fetches "icon.svg" and "icon.txt" from; empty fetches nothing.
    QString newsFolderAddress() const { return m_newsFolder; }

    // For the window's close: stops a news download under way (its request returns empty within
    // about a second and the tick ends without another), drops a news icon being drawn, and keeps
    // a later tick from starting one.
    void stopNewsDownload();
    // True while the news tick waits for a request; the window is destroyed only once it is false.
    bool newsDownloadInFlight() const { return m_newsAccess != nullptr; }
    // The render process of a downloaded news icon (running while it draws).
    const plat::ui::SvgRenderProcess& newsIconRender() const { return m_newsIconRender; }

    // The animation's direction, one for the whole process: false moving right, true left.
    static bool animationMovingLeft();
    static void setAnimationMovingLeft(bool left);

    // How the usage notes are shown: (window title, information text, label text).
    using UsageNotesPresenter = std::function<void(const QString& title, const QString& text, const QString& label)>;
    // Replaces the presenter and returns the previous one; an empty one restores the shared input
    // box.
    static UsageNotesPresenter setUsageNotesPresenter(UsageNotesPresenter presenter);

    qint32 backgroundColor() const override { return 0xFFFFFF; }

protected:
    void onCreate() override;
    void onCreated() override { rg_InitOnCreated(); }
    void onResized(int width, int height) override;
    void onLButtonDown(int x, int y, int keys) override;
    // The logo's animation rests while the banner cannot be seen (its window minimized or hidden)
    // and goes on as it was when the banner is seen again. The window's own state decides: a window
    // restored soon after it was minimized may not show its children again.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rg_BindEvents();
    void rg_CreateChildren();
    void bindButton(rg_VelmoraAnNiu1& button);
    void bindLink(plat::ui::Hyperlink& link);
    void readSettings();
    void placeHomeGroup();
    int slotIndexOfButton(const rg_VelmoraAnNiu1* button) const;
    int slotIndexOfLink(const plat::ui::Hyperlink* link) const;
    void showUsageNotes();
    void downloadNews();
    void applyNewsIcon(const QByteArray& body);
    void showNewsIcon(const QByteArray& image, QSize size);
    void applyNewsText(const QString& text);
    void restAnimationWhileUnseen();

    bool m_homeShown = false;
    bool m_supportShown = false;
    bool m_newsShown = false;
    QString m_siteAddress;
    QString m_newsFolder;
    bool m_newsStopped = false;
    // The web object of the running news tick; it lives on the tick's stack.
    rg_Velmora_MingLingJi::rg_VelmoraWangYeFangWenLei* m_newsAccess = nullptr;
    plat::ui::SvgRenderProcess m_newsIconRender;
};

// Styles a tool-slot caption; the host also shows a tool's progress with it.
void rg_SetToolSlotCaption(plat::ui::Hyperlink& link, const QString& text);
// Turns a button into a tool-slot picture from the SVG icon resource.
void rg_ShowToolSlotIcon(rg_VelmoraAnNiu1& button, qint32 resourceId);

// The bitmap resource id of a logo-button picture (0 logo, 1 usage notes, 2 home, 3 support) at
// a scale factor: columns by s <= 1, 1.25, 1.5, 1.75, else the last.
qint32 bannerBitmapId(int button, double scale);

}  // namespace rg_Velmora_GongNengChuangKou
