#pragma once
// The edit box of every editor document: Scintilla (QScintilla's base widget, driven only by
// SendScintilla) with a fixed look, a line-number margin that follows the line count, a
// right-click menu of eight commands built from its definition text, small selection helpers and
// the notifications the document listens to, each as an event. GUI thread only.
#include "platform/event.h"
#include "platform/ui/text_menu.h"

// QScintilla's header uses Qt's keyword macros, which this project switches off.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintillabase.h>
#undef signals
#undef slots

#include <QAccessible>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

class rg_VelmoraHuoHuaBianJiKuang1;

class rg_HuoHuaBianJiKuangYouJianCaiChanLei : public plat::ui::TextMenu {
public:
    enum : int {
        TopMenu = 8000,
        Undo = 8001,
        Cut = 8002,
        Copy = 8003,
        Paste = 8004,
        Delete = 8005,
        SelectAll = 8006,
        CopyAll = 8007,
        PasteAll = 8008,
    };

    static QString rg_GetMenuText();
    QString menuDefinition() const override { return rg_GetMenuText(); }

    void rg_UpdateItemStates(rg_VelmoraHuoHuaBianJiKuang1& box);
    // Other ids do nothing.
    void rg_ExecuteCommand(rg_VelmoraHuoHuaBianJiKuang1& box, int id);
};

class rg_VelmoraHuoHuaBianJiKuang1 : public QsciScintillaBase,
                                     public plat::EventReceiver,
                                     private QAccessible::ActivationObserver {
public:
    explicit rg_VelmoraHuoHuaBianJiKuang1(QWidget* parent = nullptr);
    ~rg_VelmoraHuoHuaBianJiKuang1() override;

    bool rg_HasSelection() const;
    // Replaces the selection, or inserts at the caret.
    void rg_InsertText(const QString& text);
    QString rg_GetSelectedText() const;
    // end 0: to the end of the text, without scrolling.
    void rg_SetSelection(int start, int end);
    int rg_GetCurrentLine() const;

    // The whole text / replaced whole (through the insert check, as every insertion of the program).
    QString text() const;
    void setText(const QString& text);
    // The whole text replaced by UTF-8 bytes in one undo step, the caret at the start. The length
    // is given, so a zero byte is text too (SCI_SETTEXT would stop there). No insert check.
    void setUtf8Text(QByteArrayView utf8);
    // The selection replaced by UTF-8 bytes of their given length, the caret after them.
    void replaceSelectionUtf8(QByteArrayView utf8);
    // Byte offsets of the UTF-8 text.
    QString textRange(long start, long end) const;
    QString lineText(long line) const;

    // Inside an insert-check handler: the insertion becomes this text.
    void rg_ChangeInsertion(const QString& text);

    rg_HuoHuaBianJiKuangYouJianCaiChanLei& menu() { return m_menu; }
    // Item states, the focus, the pop-up at the cursor and the chosen command; the chosen id.
    int rg_ShowMenu();
    // The pixel size of a font of these points at the program's scale (the text's and the line
    // numbers' size is that of 11 points).
    static int fontPixelsAtScale(int points);
    // The margin width a line count gives at the program's scale.
    static int marginWidthFor(long lineCount);

    using BoxEvent = plat::Event<void(rg_VelmoraHuoHuaBianJiKuang1*)>;
    using KeyEvent = plat::Event<qint32(rg_VelmoraHuoHuaBianJiKuang1*, qint32 key, qint32 modifiers)>;
    // The display changed for more than a pure selection change or scroll.
    BoxEvent rg_ContentUpdated;
    // The display changed for more than a pure scroll.
    BoxEvent rg_CaretUpdated;
    BoxEvent rg_SavePointReached;
    BoxEvent rg_SavePointLeft;
    // A text is about to be inserted: (position, length in bytes, the text). Handlers may call
    // rg_ChangeInsertion; a non-zero answer means they did.
    plat::Event<qint32(rg_VelmoraHuoHuaBianJiKuang1*, long position, long length, const QString& text)> rg_InsertCheck;
    plat::Event<void(rg_VelmoraHuoHuaBianJiKuang1*, qint32 character)> rg_CharAdded;
    // The text is about to change: (position, length in bytes, true for a deletion). A deletion's
    // bytes are still there; an insertion's are there once the next change or update comes.
    // Every change of the text but a load (which turns the notices off) is told, undo included.
    plat::Event<void(rg_VelmoraHuoHuaBianJiKuang1*, long position, long length, bool deletion)> rg_TextChanging;
    // The modifier word of the key press Scintilla is handling now (0 outside a key press), so
    // what a key inserts can depend on the keys held with it.
    int modifiersOfKeyBeingHandled() const { return m_pendingModifiers; }
    // Key down fires before Scintilla sees the key, key up after; key up carries the modifiers the
    // key was pressed with.
    KeyEvent rg_KeyDown;
    KeyEvent rg_KeyUp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void rg_SetupEditor();
    void rg_UpdateLineNumberMargin(int updated);
    void onModified(int position, int modificationType, int length);
    // Which modifications Scintilla reports: see applyModEventMask in the source.
    void applyModEventMask();
    void accessibilityActiveChanged(bool active) override;
    // The accessible interface kind fits whether an assistive technology listens.
    void matchAccessibleToListeners();
    // The text after the insert check for an insertion the program knows the text of.
    QString checkedInsertion(long position, const QString& text);

    rg_HuoHuaBianJiKuangYouJianCaiChanLei m_menu;
    int m_pendingKey = 0;        // the key being handled by Scintilla, for its insert check
    int m_pendingModifiers = 0;  // that key's modifier word, from its own event
    // Per key, the modifiers its last press came with: a release reports those, so Ctrl let go an
    // instant before the S still makes Ctrl+S.
    QHash<int, int> m_pressModifiers;
    bool m_inInsertCheck = false;
    long m_insertCheckLength = 0;
    QString m_replacement;  // set by rg_ChangeInsertion outside Scintilla's own check
    bool m_replaced = false;
};

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei
