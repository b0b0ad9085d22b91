#pragma once
// The find and replace panel: a pale green strip below the editor's documents with a multi-line
// find box and replace box, four option check boxes and the buttons that find, replace, paste and
// close. It works on one target, the edit box of the document the editor shows, which the editor
// re-points whenever it shows another document. GUI thread only.
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/radio_group.h"
#include "editor/scintilla_box.h"
#include "platform/ui/control.h"

#include <QPointer>
#include <QString>

class QPlainTextEdit;

namespace rg_Quorin_app {

class rg_DuoBiaoQianJiShiBenZhuChuangKouLei;

// The panel's reference to an edit box. It does not own the box; a box that is gone reads as
// none, so an operation never reaches a freed box.
class rg_VelmoraHuoHuaBianJiKuangCanKaoLei {
public:
    using Box = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1;

    QPointer<Box> rg_Box;

    Box* box() const { return rg_Box.data(); }
    void rg_Reset() { rg_Box = nullptr; }
    bool operator==(const rg_VelmoraHuoHuaBianJiKuangCanKaoLei& other) const { return rg_Box == other.rg_Box; }
};

class rg_ChaZhaoTiHuanMianBanLei : public plat::ui::Control {
public:
    using Box = rg_VelmoraHuoHuaBianJiKuangCanKaoLei::Box;
    using Button = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;
    using CheckBox = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZhongKuang1;
    using OptionGroup = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZhongKuangChanXuanLei1;

    static constexpr int DesignWidth = 1045;
    static constexpr int DesignHeight = 108;
    static constexpr qint32 BackColor = 0xF4FFF4;
    // The sunken one-pixel frame around the client area.
    static constexpr int EdgeWidth = 1;

    explicit rg_ChaZhaoTiHuanMianBanLei(rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor);
    ~rg_ChaZhaoTiHuanMianBanLei() override;

    // --- members, in the order of the settings and the layout -----------------------------------
    Button rg_ReplaceAllButton;
    Button rg_PasteReplaceButton;
    Button rg_PasteFindButton;
    CheckBox rg_WholeWordCheck;
    QPlainTextEdit* rg_FindBox = nullptr;  // a child, made with the panel's window
    CheckBox rg_MatchCaseCheck;
    Button rg_FindNextButton;
    Button rg_FindPreviousButton;
    Button rg_ReplaceOnceButton;
    QPlainTextEdit* rg_ReplaceBox = nullptr;
    CheckBox rg_WordClassCheck;
    CheckBox rg_RegexCheck;
    Button rg_RegexReplaceAllButton;
    Button rg_CloseButton;
    // -1: the next search starts at the document's beginning (forward) or end (backward);
    // otherwise at the target's selection or caret.
    qint32 rg_LastFound = 0;
    rg_VelmoraHuoHuaBianJiKuangCanKaoLei rg_Target;
    qint32 rg_Reserved = 0;
    OptionGroup rg_OptionGroup;

    // --- settings and options ---------------------------------------------------------------------
    // mode 0 loads, 1 saves; a save writes "软件配置.ini" unless keepFile. Nothing before the
    // panel's window exists.
    void rg_LoadOrSaveSettings(qint32 mode, bool keepFile);
    void rg_ApplyOptionRules(QObject* source, qint32 argument);

    // --- operations -------------------------------------------------------------------------------
    // The button decides what runs; quiet keeps the not-found message back. Always 0.
    qint32 rg_HandleButtonClick(QObject* source, qint32 quiet);
    void rg_FindText(bool backward, bool quiet);
    void rg_OnReplaceRightClicked(QObject* source);
    // The line breaks of the text made those of the target document.
    void rg_AdaptLineBreaks(QString& text) const;
    QString rg_GetAdaptedText(const QString& text) const;

    // --- handlers -----------------------------------------------------------------------------------
    void rg_OnFindTextChanged(QObject* source);
    // Non-zero: the key is kept from the box.
    qint32 rg_OnBoxKeyDown(QPlainTextEdit* box, qint32 key, qint32 modifiers);
    qint32 rg_OnBoxKeyUp(QPlainTextEdit* box, qint32 key, qint32 modifiers);
    qint32 rg_OnControlKeyDown(qint32 key, qint32 modifiers);

    // A box's text with "\r\n" between its lines.
    static QString boxText(const QPlainTextEdit* box);
    // Puts a text with any line breaks into a box.
    static void setBoxText(QPlainTextEdit* box, const QString& text);
    // The target's box while it still belongs to a document of the editor; nullptr otherwise.
    Box* targetBox() const;
    // Creates the window in pixels as a child of the editor, control id 65535; it stays hidden
    // unless it was shown before. False when it exists already.
    bool createPanelWindow(QWidget* parent, int x, int y, int width, int height);
    // Shows or hides the panel; before its window exists only the flag is kept.
    void setShown(bool shown);
    bool isShownFlag() const { return m_shown; }

    qint32 backgroundColor() const override { return BackColor; }

protected:
    void onCreate() override;
    void onCreated() override;
    void onResized(int width, int height) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rg_BindEvents();
    void drawBackground();
    void placeChild(QWidget& child, int x, int y, int w, int h);
    // Positions and the operations behind the buttons.
    void replaceOnce();
    void replaceAllPlain();
    void replaceAllRegex();
    void closePanel();
    void showRegexError(const QString& error);
    // Searches the target with the engine; true with the match in UTF-8 offsets.
    bool regexFind(Box* box, const QString& pattern, long from, bool backward, long* start, long* end,
                   QString* error) const;

    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* m_editor;
    bool m_shown = false;
};

}  // namespace rg_Quorin_app
