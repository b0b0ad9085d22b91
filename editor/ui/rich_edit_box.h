#pragma once
// The rich edit box that the input box uses as its text field: a plain-text editor (pasted or
// dropped rich text arrives as its text) with a background colour, read-only, multi-line and
// kept-selection switches, dropped files handed over as paths, and a right-click menu of six
// editing commands built from its definition text. Qt's own context menu never shows.
// GUI thread only.
#include "platform/event.h"
#include "platform/ui/text_menu.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <memory>

namespace rg_Velmora_MingLingJi {
class rg_VelmoraWenJianTuoFangLei;
}

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

class rg_VelmoraChaoJiBianJiKuang1;

class rg_ChaoJiBianJiKuangYouJianCaiChanLei : public plat::ui::TextMenu {
public:
    enum : int { TopMenu = 9000, Undo = 9001, Cut = 9002, Copy = 9003, Paste = 9004, Delete = 9005, SelectAll = 9006 };

    static QString rg_GetMenuText();
    QString menuDefinition() const override { return rg_GetMenuText(); }

    // Greys what cannot be done now: undo without history, cut and delete without a selection or
    // in a read-only box, copy without a selection, paste when the clipboard holds nothing to
    // insert. Select all stays enabled.
    void rg_UpdateItemStates(const rg_VelmoraChaoJiBianJiKuang1& box);
    // Runs a command on the box; other ids do nothing.
    void rg_ExecuteCommand(rg_VelmoraChaoJiBianJiKuang1& box, int id);
};

class rg_VelmoraChaoJiBianJiKuang1 : public QPlainTextEdit, public plat::EventReceiver {
public:
    static constexpr const char* DefaultFont = "微软雅黑, 11, 0, 0, 0, 0, 0";

    explicit rg_VelmoraChaoJiBianJiKuang1(QWidget* parent = nullptr);
    ~rg_VelmoraChaoJiBianJiKuang1() override;

    // The whole text, lines joined by CR LF.
    QString rg_GetText() const;
    // Replaces the whole text; CR LF, LF and a lone CR each end a line.
    void rg_SetText(const QString& text);
    // Off: Enter inserts no line break and there is no vertical scroll bar.
    void rg_SetMultiLine(bool on);
    bool isMultiLine() const { return m_multiLine; }
    void rg_SetReadOnly(bool on) { setReadOnly(on); }
    // 0x00BBGGRR.
    void rg_SetBackgroundColor(qint32 color);
    qint32 backgroundColor() const { return m_background; }
    // On: the selection stays visible while the box has no focus.
    void rg_SetKeepSelection(bool keep);
    bool keepsSelection() const { return m_keepSelection; }
    // Files dropped on the box reach rg_FilesDropped, once per drop, with every path of it.
    void rg_SetAcceptFiles(bool on);
    // Selection end minus start.
    qint32 selectionLength() const;
    // Sets the font description (applied at once).
    void rg_SetFontText(const QString& description);

    // Item states, the focus, then the pop-up at the cursor; the chosen command runs. The chosen
    // id, 0 for none.
    int rg_ShowMenu();

    rg_ChaoJiBianJiKuangYouJianCaiChanLei& menu() { return m_menu; }

    plat::Event<void(rg_VelmoraChaoJiBianJiKuang1*, qint64, const QStringList& paths)> rg_FilesDropped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applyPalette();

    rg_ChaoJiBianJiKuangYouJianCaiChanLei m_menu;
    std::unique_ptr<rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei> m_drop;
    QStringList m_dropped;
    qint32 m_background = 0xFFFFFF;
    bool m_keepSelection = false;
    bool m_multiLine = true;
};

// The text with every CR LF, lone CR and LF written as CR LF.
QString crlfText(const QString& text);

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei
