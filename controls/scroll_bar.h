#pragma once
// The custom-drawn scroll bar of the list box, the tree box, the combo box's drop list and the
// colour picker: a 1-based position between 1 and a maximum, two arrow boxes, a track and a
// thumb whose length shows how much of the content is visible.
//
// Redraws are immediate, or deferred: a deferred request (hot part, pressed flag) joins the
// bar's queue, which drops requests identical to one still pending. Owners may change the
// position, the maximum and the item count from worker threads; every drawing, and so every
// position-changed event, happens on the GUI thread: a request made elsewhere is queued and one
// drain is posted to the GUI thread.
#include "platform/event.h"
#include "platform/ui/control.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraGunDongTiao1 : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 500;
    static constexpr int DesignHeight = 350;
    // The poll that follows a held left button.
    static constexpr int PollTimer = 1000;
    static constexpr int PollInterval = 30;

    enum Part : qint32 { PartNone = 0, PartFirstArrow = 1, PartSecondArrow = 2, PartThumb = 3 };

    explicit rg_VelmoraGunDongTiao1(QWidget* parent = nullptr);
    ~rg_VelmoraGunDongTiao1() override;

    // Members the owners write and read directly. rg_Position, rg_MaxPosition and rg_ItemCount
    // are changed under positionLock() when another thread may draw at the same time.
    qint32 rg_Step = 1;
    qint32 rg_Orientation = 0;  // 0 horizontal, else vertical
    qint32 rg_MaxPosition = 100;
    qint32 rg_Position = 1;
    qint32 rg_ReportedPosition = 0;
    qint32 rg_DragPosition = 0;
    double rg_StepPixels = 0;
    qint32 rg_ButtonDown = 0;
    qint32 rg_PressCursor = 0;
    qint32 rg_PressPosition = 0;
    qint32 rg_ThumbLength = 0;
    qint32 rg_ThumbStart = 0;
    qint32 rg_HotPart = PartNone;
    qint32 rg_Thickness = 0;
    qint32 rg_Length = 0;
    qint32 rg_LastCursor = 0;
    qint32 rg_Dragging = 0;
    qint32 rg_PositionPixels = 5;  // design pixels per position while the items fit
    qint32 rg_ItemCount = 0;
    std::atomic<qint32> rg_AutoRedraw{1};

    std::mutex& positionLock() { return m_positionLock; }

    plat::Event<void(rg_VelmoraGunDongTiao1*, qint64, qint32 position)> rg_PositionChanged;
    plat::Event<void(rg_VelmoraGunDongTiao1*, qint64, qint32 x, qint32 y, qint32 keys)> rg_TrackClicked;
    plat::Event<void(rg_VelmoraGunDongTiao1*, qint64, qint32 x, qint32 y, qint32 keys)> rg_LeftReleased;
    plat::Event<void(rg_VelmoraGunDongTiao1*, qint64)> rg_DragEnded;

    // Any thread.
    void rg_SetPosition(qint32 position);
    void rg_SetItemCount(qint32 count);
    void rg_SetMaxPosition(qint32 maximum);
    // Immediate requests from another thread are queued like deferred ones.
    void rg_Redraw(qint32 hotPart, qint32 pressed, qint32 immediate);
    void rg_DrainRedrawQueue();

    // GUI thread.
    void rg_UpdateMetrics();
    void rg_CopyFrom(const rg_VelmoraGunDongTiao1& other);
    void rg_Destroy();

    // Tests: drawings so far, and requests waiting.
    int drawCount() const { return m_drawCount; }
    int pendingRequests();

    qint32 backgroundColor() const override { return 0xECECEC; }

protected:
    void onResized(int width, int height) override;
    void onTimer(int id) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;
    void onRButtonUp(int x, int y, int keys) override;
    bool onMouseWheel(int notches, int keys, int x, int y) override;

private:
    bool onGuiThread() const;
    void drawNow(qint32 hotPart, bool pressed);
    void postDrain();
    // A rectangle given along the bar (a0..a1) and across it (c0..c1).
    void boxAlong(int a0, int c0, int a1, int c1);
    void lineAcross(int a, int c0, int c1);
    int cursorAlong() const;
    // The maximum as clamping uses it: never below 1.
    qint32 clampedPosition(qint32 position) const;

    std::mutex m_positionLock;
    std::mutex m_queueLock;
    QList<QByteArray> m_queue;   // guarded by m_queueLock
    bool m_draining = false;     // guarded by m_queueLock
    bool m_drainPosted = false;  // guarded by m_queueLock
    int m_drawCount = 0;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
