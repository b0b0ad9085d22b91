#pragma once
// A set of radio-style check boxes that behave as one-of-many options: pressing one makes it the
// only checked member. The group does not own its members; the window that owns the boxes owns
// the group too. GUI thread only.
#include "controls/check_box.h"
#include "platform/event.h"

#include <QList>
#include <QPointer>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// An event receiver, so that its token tells others (the settings key cache) when it is gone.
class rg_VelmoraXuanZhongKuangChanXuanLei1 : public plat::EventReceiver {
public:
    rg_VelmoraXuanZhongKuangChanXuanLei1() = default;
    // Members keep no pointer to a group that is gone.
    ~rg_VelmoraXuanZhongKuangChanXuanLei1();
    rg_VelmoraXuanZhongKuangChanXuanLei1(const rg_VelmoraXuanZhongKuangChanXuanLei1&) = default;
    rg_VelmoraXuanZhongKuangChanXuanLei1& operator=(const rg_VelmoraXuanZhongKuangChanXuanLei1&) = default;

    // In registration order. A member destroyed before the group reads as null and counts as
    // unchecked.
    QList<QPointer<rg_VelmoraXuanZhongKuang1>> rg_Members;
    // After a press made a member the checked one: the box and its index (-1 when not a member).
    plat::Event<void(rg_VelmoraXuanZhongKuangChanXuanLei1*, qint64, rg_VelmoraXuanZhongKuang1* box, qint32 index)>
        rg_MemberChecked;
    // The object's tag word (the settings store names a group by it).
    qint32 tagNumber = 0;

    // Registers a box as the owners do: appended to the members, given this group and radio
    // style, redrawn.
    void addMember(rg_VelmoraXuanZhongKuang1* box);

    // Checks the given box and unchecks every other member, redrawing those that changed, then
    // fires rg_MemberChecked. Nothing for a null box.
    void rg_CheckMember(rg_VelmoraXuanZhongKuang1* box);
    // The index of the first checked member; 0 when none is checked or the group is empty.
    qint32 rg_GetCheckedIndex() const;
    void rg_Destroy();

private:
    void releaseMembers();
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
