#pragma once
// The editor's menu: two top-level pop-ups built from one definition text, the first for a tab,
// the second for the empty strip. Many items are check items that carry the editor's options;
// the editor reads and sets them by id.
#include "platform/ui/text_menu.h"

namespace rg_Quorin_app {

class rg_YouJiBiaoQianCaiChanLei : public plat::ui::TextMenu {
public:
    // Ids the editor reads or sets.
    enum : int {
        AnsiEncoding = 20001,
        ReloadAsAnsi = 20007,
        WrapLines = 20028,
        AskOnClose = 20030,
        SaveOnReopen = 20033,
        EvaluateOnEquals = 20060,
        EvaluateOnEnter = 20040,
        NoNewLineAfterEvaluation = 20059,
        CtrlEnterDoesNotEvaluate = 20061,
        FileAssociation = 20073,
    };

    static QString rg_GetMenuDefinition();
    QString menuDefinition() const override { return rg_GetMenuDefinition(); }
};

}  // namespace rg_Quorin_app
