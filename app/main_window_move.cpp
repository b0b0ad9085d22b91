// Moving and copying the selected rows' files to a folder, with the name-clash prompt.
#include "app/main_window.h"

namespace rg_Quorin_app {

void rg_ZhuChuangKouLei::rg_RunMoveOrCopy(bool move) { Q_UNUSED(move) }

void rg_ZhuChuangKouLei::rg_AnswerNameClash(qint32 answer)
{
    rg_ClashDontAsk = rg_NameClashDontAskCheck.rg_Checked;
    rg_ClashAnswer = answer;
}

void rg_ZhuChuangKouLei::rg_CloseNameClash()
{
    rg_ClashDontAsk = rg_NameClashDontAskCheck.rg_Checked;
    rg_ClashAbort = 1;
}

}  // namespace rg_Quorin_app
