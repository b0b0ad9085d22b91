#pragma once
// The hyperlink control of the windows: one caption drawn as a link, an address that a left
// click opens in the browser (http and https only, through the shell layer), and the colours of
// its three looks (link, visited, hover) on a background. Its tooltip is plain text. GUI thread
// only.
#include "platform/event.h"
#include "platform/ui/control.h"

#include <QString>

namespace plat::ui {

class Hyperlink : public Control {
public:
    // The system highlight colour the hover look defaults to (0x00BBGGRR).
    static constexpr qint32 HighlightColor = 0xD77800;

    explicit Hyperlink(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    void setAddress(const QString& address) { m_address = address; }
    QString address() const { return m_address; }

    // Colours take effect at once (0xFF000000 as background: the parent's background).
    void setLinkColor(qint32 color);
    void setVisitedColor(qint32 color);
    void setHoverColor(qint32 color);
    void setBackColor(qint32 color);
    qint32 linkColor() const { return m_linkColor; }
    qint32 visitedColor() const { return m_visitedColor; }
    qint32 hoverColor() const { return m_hoverColor; }
    qint32 backColor() const { return m_backColor; }

    bool visited() const { return m_visited; }
    void setVisited(bool on);
    bool hovered() const { return m_hovered; }
    // The colour the caption is drawn in now.
    qint32 currentTextColor() const;

    // Left and right button down, in client coordinates; they fire before the link does anything
    // itself.
    plat::Event<void(Hyperlink*, qint64, qint32 x, qint32 y)> leftButtonDown;
    plat::Event<void(Hyperlink*, qint64, qint32 x, qint32 y)> rightButtonDown;

    // Opens an http or https address in the browser; an empty address or another scheme opens
    // nothing. True when a browser was started.
    static bool openAddress(const QString& address);

    void redraw();
    qint32 backgroundColor() const override;

protected:
    void onShown() override { redraw(); }
    void onResized(int, int) override { redraw(); }
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_caption;
    QString m_address;
    qint32 m_linkColor = 0xFF0000;
    qint32 m_visitedColor = 0x000080;
    qint32 m_hoverColor = HighlightColor;
    qint32 m_backColor = ColorParentBackground;
    bool m_visited = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace plat::ui
