#pragma once
// One tab of the editor: the file it shows, the edit box that holds its text, how the file was
// decoded, whether it is loaded and modified, and the figures of the status bar. The document
// follows its box's notifications: the save point gives the modified state, the updates give the
// caret and size figures, control characters are kept out of the text, and "=" or Enter starts the
// line evaluation. GUI thread only.
#include "editor/scintilla_box.h"
#include "platform/document_write.h"
#include "platform/event.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace rg_Quorin_app {

class rg_DuoBiaoQianJiShiBenZhuChuangKouLei;

class rg_JiShiBenWenDang : public QObject, public plat::EventReceiver {
public:
    using Box = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1;

    // Creates the edit box as a child of the window, below its tab row, hidden.
    explicit rg_JiShiBenWenDang(rg_DuoBiaoQianJiShiBenZhuChuangKouLei* window);
    ~rg_JiShiBenWenDang() override;

    QString rg_Path;
    qint32 rg_LoadState = 0;  // 0 not loaded, 1 unmodified, 2 modified
    QString rg_EncodingName = QStringLiteral("UTF-8");
    qint32 rg_Bom = 0;
    qint64 rg_ReadTime = -1;
    qint64 rg_DisplayTime = -1;
    qint64 rg_SaveTime = -1;
    qint32 rg_CaretPosition = 0;  // in UTF-16 units from the start of the text
    qint32 rg_CaretColumn = 0;
    qint64 rg_ByteCount = 0;  // what a save would write: see savedSize
    qint32 rg_LineCount = 0;
    qint32 rg_LineBreakType = 0;  // 0 "\r\n", 1 "\n", 2 "\r"
    qint32 rg_CleanAtKeyDown = 0;
    qint32 rg_ControlCharFlag = 0;
    qint32 rg_EnterAtLineStart = 0;

    // The edit box; nullptr once it is gone.
    Box* rg_EditBox() const { return m_box.data(); }
    // The box counts as visible by its own flag.
    bool boxVisible() const { return m_box && !m_box->isHidden(); }
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* window() const { return m_window; }

    // Cuts every event link and hides the box; the document is deleted later, never under an
    // operation that is running.
    void retire();
    bool isRetired() const { return m_retired; }

    // Handlers of the box's events.
    void rg_OnSavePointReached(Box* source);
    void rg_OnSavePointLeft(Box* source);
    qint32 rg_OnInsertCheck(Box* source, long position, long length, const QString& text);
    qint32 rg_ReplaceControlCharInsert(long position, long length, const QString& text);
    void rg_OnCharAdded(Box* source, qint32 character);
    qint32 rg_OnKeyDown(Box* source, qint32 key);
    qint32 rg_OnKeyUp(Box* source, qint32 key, qint32 modifiers);
    void rg_OnContentUpdated(Box* source);
    void rg_OnCaretUpdated(Box* source);

    // The line evaluation for an added character; its last step keeps typed control characters out.
    void rg_EvaluateCurrentLine(qint32 character);
    void rg_EvaluateSelection();

    // The last reading ended at a zero byte or held bytes that did not decode: saving over that
    // file asks first.
    bool m_readIncomplete = false;
    QString m_readPath;
    // The file the tab read or last saved, as it was then: a save goes there, and asks first where
    // the name now leads elsewhere.
    plat::HeldDocument m_held;

    // What a save would write, in bytes: the text in the document's encoding and its byte order
    // mark. Counted whole only after a load or a change of the encoding; a change of the text moves
    // it by what changed (a key costs the same in any document). Sets rg_ByteCount.
    qint64 savedSize();
    // The box's text was replaced without its notifications (a load): the figures are counted anew.
    void textReplaced();
    // The text was just read whole and exactly from bytes bytes in the document's encoding (no byte
    // order mark): a save writes as many, so they need not be counted again.
    void knowSavedSize(qint64 bytes);
    // Bytes of the box's text that the figures above (and the caret's position) have counted in
    // this process: a change is counted by itself, never by the whole text again.
    static qint64 countedBytesForTesting();

    // "\r\n", "\n" or "\r" by the line-break type.
    QString lineBreakText() const;
    // "=" and the value at two decimals, with the full value in brackets when that rounded it.
    static QString valueText(double value);

private:
    void rg_CreateEditBox();
    // The normalised expression of the piece and its value text; false for no expression.
    bool evaluatePiece(const QString& piece, QString& out);

    // The UTF-16 units before a byte position of the box's text.
    qint64 unitsBefore(long position);
    // The box tells a change before it is made: the figures follow it (a deletion at once, an
    // insertion once its bytes are there).
    void onTextChanging(long position, long length, bool deletion);
    void settleInsertion();
    void followChange(long position, long length, bool deletion);
    // What the box's bytes in [start, end) take in the encoding.
    qint64 encodedBytes(long start, long end, const QString& encoding);

    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* m_window;
    QPointer<Box> m_box;
    bool m_retired = false;
    // Counts the loads (text replaced without notices); the figures below hold for the count they
    // were taken at, moved by every change told since.
    quint64 m_textGeneration = 0;
    struct SizeFigure {
        bool valid = false;
        quint64 generation = 0;
        long length = 0;
        QString encoding;
        qint32 bom = 0;
        qint64 size = 0;
    } m_sizeFigure;
    struct CaretFigure {
        bool valid = false;
        quint64 generation = 0;
        long length = 0;  // of the whole text
        long position = 0;
        qint64 units = 0;
    } m_caretFigure;
    // An insertion told and not yet counted.
    struct Insertion {
        bool pending = false;
        long position = 0;
        long length = 0;
    } m_insertion;
};

}  // namespace rg_Quorin_app
