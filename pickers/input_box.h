#pragma once
// The one shared text dialog of the program: an information text at the top, a large multi-line
// input, and on request a list of ready-made commands that the user extends with commands of
// their own, kept under the key "自定义" of the caller's section. Input mode (the caller wants a
// result) edits and hands back the confirmed text; information mode shows a text read-only.
//
// The object lives for the whole run; its window (a top-level form kept on top) exists only while
// a showing is under way. A showing waits in a nested event loop until the window is gone or the
// application quits, and the form is deleted only after that loop has unwound. GUI thread only.
#include "platform/event.h"
#include "util/position_record.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QEventLoop;
class QPlainTextEdit;
class QWidget;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {
class rg_VelmoraAnNiu1;
class rg_VelmoraZuGeKuang1;
}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {
class rg_VelmoraChaoJiBianJiKuang1;
}

namespace rg_Velmora_MingLingJi {

class rg_VelmoraShuRuKuangLei : public plat::EventReceiver {
public:
    using Button = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;
    using ComboBox = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraZuGeKuang1;
    using RichEdit = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraChaoJiBianJiKuang1;

    static constexpr int DesignWidth = 884;
    static constexpr int DesignHeight = 610;
    enum ChildId : int {
        BarId = 101,
        RestoreId = 102,
        ClearId = 103,
        PasteId = 104,
        ConfirmId = 107,
        InformationId = 108,
        InputId = 110,
        CloseId = 111,
        ListId = 112,
        AddId = 113,
        DeleteId = 114,
        ModifyId = 115,
    };

    rg_VelmoraShuRuKuangLei();
    ~rg_VelmoraShuRuKuangLei() override;
    rg_VelmoraShuRuKuangLei(const rg_VelmoraShuRuKuangLei&) = delete;
    rg_VelmoraShuRuKuangLei& operator=(const rg_VelmoraShuRuKuangLei&) = delete;

    // Members in the order the box keeps them.
    QString rg_CustomCommands;  // the user's commands, one per line, without their marker
    QString rg_CommandSection;  // remembered from the last showing that named one
    QString rg_ConfirmedText;
    qint32 rg_Confirmed = 0;
    rg_VelmoraWeiZhiLei rg_TextMetrics;  // character width and line height of the estimate
    QString rg_StartText;                // what "恢复" puts back and the close query compares with

    // A whole showing: open, then wait. 0 at once when the box is open already.
    qint32 rg_Show(const QString& initialText, const QString& information, const QString& title,
                   std::optional<QString>& result, const QString& commands, const QString& listCaption,
                   const QString& commandSection);
    // Fills and shows the window; false (nothing changed) while a showing is under way or without
    // an application. inputMode: a result is wanted.
    bool open(const QString& initialText, const QString& information, const QString& title, bool inputMode,
              const QString& commands, const QString& listCaption, const QString& commandSection);
    // Waits until the window is gone, then deletes it; the confirmed text goes to result when one
    // is held. The showing's result: 1 when confirmed, else 0.
    qint32 wait(std::optional<QString>& result);

    // True from open until the showing has ended (also while its loop still unwinds).
    bool hasWindow() const { return !m_form.isNull(); }
    // True while the window is shown.
    bool isOpen() const { return m_open; }
    // Ends the showing without the close query (the buttons, the write-back at exit).
    void closeWindow();
    // The title bar's close: asks first when the input was edited.
    void closeFromTitleBar();

    // Handlers of the form and its children.
    void rg_OnCreated();
    void rg_OnResized();
    // Non-zero keeps the window open.
    qint32 rg_OnCloseQuery();
    void rg_OnButtonClick(Button* source);
    void rg_OnFilesDropped(const QStringList& paths);
    void rg_OnCommandChosen();
    void rg_SaveCustomCommands();
    // The text without its leading "【...】" marker; with customOnly only when it holds "【自定义】".
    static QString rg_MarkCustomCommand(const QString& text, qint32 customOnly);
    void rg_ShowInfoMessage(const QString& text, const QString& title);

    // Lines of a text: cut at every CR and every LF, trimmed of blanks, empty ones dropped.
    static QStringList splitCommandLines(const QString& text);

    // The window and its parts while a showing is under way (nullptr otherwise).
    QWidget* window() const;
    Button* button(ChildId id) const;
    QWidget* buttonBar() const { return m_bar; }
    QPlainTextEdit* informationBox() const { return m_information; }
    RichEdit* input() const { return m_input; }
    ComboBox* commandList() const { return m_list; }

private:
    class Form;
    void createChildren();
    Button* makeButton(QWidget* parent, int x, int y, int w, int h, ChildId id, const QString& caption, int imageSize,
                       int imageId);
    bool inputEditable() const;

    QPointer<Form> m_form;
    bool m_open = false;
    bool m_inputMode = false;
    QEventLoop* m_loop = nullptr;
    QString m_keptInput;  // the input's text when the last showing ended
    QString m_informationText;
    QWidget* m_bar = nullptr;
    Button* m_restore = nullptr;
    Button* m_clear = nullptr;
    Button* m_paste = nullptr;
    Button* m_confirm = nullptr;
    Button* m_close = nullptr;
    Button* m_add = nullptr;
    Button* m_delete = nullptr;
    Button* m_modify = nullptr;
    QPlainTextEdit* m_information = nullptr;
    RichEdit* m_input = nullptr;
    ComboBox* m_list = nullptr;
};

// The program's one input box, made on first use; its window is closed by the icon-cache
// write-back when the main window closes.
rg_VelmoraShuRuKuangLei& rg_SharedInputBox();

// Shows the shared input box and waits until it closes. first is the ask-text command's copy of
// the text and is not used. An initial text of exactly "-1" keeps the input's text from the last
// showing (and makes it the start text). A result holding a value asks for input and receives the
// confirmed text; an empty one shows the information read-only. commands: the caller's commands in
// the combo box's items format (empty: no list); commandSection: where the user's own commands are
// kept (empty: none are loaded). 1 when confirmed with "确定", else 0; 0 at once while one is open.
qint32 rg_ShowInputBox(const QString& first, const QString& initialText, const QString& information,
                       const QString& title, std::optional<QString>& result, const QString& commands = QString(),
                       const QString& listCaption = QString(), const QString& commandSection = QString());

}  // namespace rg_Velmora_MingLingJi
