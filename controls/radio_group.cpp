/*
 * Keeps a set of boxes down to one checked member and reports which one was picked. Registration
 * links both ways: the group lists the box, and the box points back to the group. The list holds
 * guarded pointers, so an entry whose box was deleted reads as null, and every loop here skips it.
 */
#include "controls/radio_group.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

rg_VelmoraXuanZhongKuangChanXuanLei1::~rg_VelmoraXuanZhongKuangChanXuanLei1() { releaseMembers(); }

void rg_VelmoraXuanZhongKuangChanXuanLei1::releaseMembers()
{
    for (const QPointer<rg_VelmoraXuanZhongKuang1>& box : rg_Members) {
        // A box since registered with another group points there, and that link has to survive the
        // end of this one.
        if (box && box->rg_RadioGroup == this)
            box->rg_RadioGroup = nullptr;
    }
}

void rg_VelmoraXuanZhongKuangChanXuanLei1::addMember(rg_VelmoraXuanZhongKuang1* box)
{
    if (!box)
        return;
    rg_Members.append(box);
    box->rg_RadioGroup = this;
    box->rg_RadioStyle = 1;
    box->rg_Redraw();
}

void rg_VelmoraXuanZhongKuangChanXuanLei1::rg_CheckMember(rg_VelmoraXuanZhongKuang1* box)
{
    if (!box)
        return;
    qint32 index = -1;
    for (qsizetype i = 0; i < rg_Members.size(); ++i) {
        rg_VelmoraXuanZhongKuang1* member = rg_Members[i];
        if (!member)
            continue;
        const qint32 wanted = member == box ? 1 : 0;
        if (wanted && index < 0)
            index = qint32(i);
        if (member->rg_Checked != wanted) {
            member->rg_Checked = wanted;
            member->rg_Redraw();
        }
    }
    // Fires even when no state changed. For a box outside the group the index is still -1, and
    // every member has been unchecked.
    rg_MemberChecked.fire(this, rg_MemberChecked.extra(), box, index);
}

qint32 rg_VelmoraXuanZhongKuangChanXuanLei1::rg_GetCheckedIndex() const
{
    for (qsizetype i = 0; i < rg_Members.size(); ++i) {
        if (rg_Members[i] && rg_Members[i]->rg_Checked != 0)
            return qint32(i);
    }
    return 0;
}

void rg_VelmoraXuanZhongKuangChanXuanLei1::rg_Destroy()
{
    rg_MemberChecked.unbind();
    releaseMembers();
    rg_Members.clear();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
