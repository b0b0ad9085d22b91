#pragma once
// The super list box: the custom-drawn multi-column list that shows the results of every filter
// run (one row per file) and the statistics window's folder counts.
//
// Threads. The rows, the columns, the check states and the selection form the list's model,
// guarded by one lock that every reader and writer takes, the GUI thread included. Rows may be
// added from any thread (the similarity compare adds them from its workers); everything else,
// drawing above all, happens on the GUI thread. A change made on another thread asks for its
// redraw through the list's queues, which post one drain to the GUI thread; rows appended in a
// burst are drawn by one request. The model lock is a leaf: nothing else (queue, scroll bar,
// event handler) is called while it is held.
//
// Selection. Rows are selected by number; inserting, deleting and sorting rows renumber the
// selection and the current row, so they always name the rows the user chose.
//
// Names. A cell keeps the exact text it was given (a path may hold escaped bytes, see
// platform/paths.h); drawing, tips and the edit box use its shown text (plat::displayPath), and an
// edit left at the shown text changes nothing.
#include "controls/scroll_bar.h"
#include "controls/super_list_row.h"
#include "engine/work_queue.h"
#include "platform/event.h"
#include "platform/ui/control.h"
#include "util/ui/font_description.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QLineEdit;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class SuperListSurface;
class SuperListEditBox;

class rg_VelmoraChaoLieKuang1 : public plat::ui::Control {
public:
    using Row = SuperListRow;
    using Column = rg_VelmoraChaoLieKuangBiaoTouLie;

    // Children ids; the three timers run on the list itself under their ids.
    enum ChildId {
        EditBoxId = 101,
        VScrollBarId = 102,
        HScrollBarId = 103,
        HScrollPanelId = 104,
        VScrollPanelId = 105,
        HeaderId = 106,
        HeaderHoverTimer = 107,
        ResizeTimer = 108,
        DragTimer = 109,
        BodyId = 110,
    };

    explicit rg_VelmoraChaoLieKuang1(QWidget* parent = nullptr);
    ~rg_VelmoraChaoLieKuang1() override;

    // Creates the window at the design rectangle (500 x 350 when the size is 0).
    bool create(QWidget* parent, int x, int y, int w = 500, int h = 350, int id = 0);

    // --- settings: GUI thread; colours are 0x00BBGGRR -----------------------------------------
    qint32 rg_SelectedFillColor = 0xECECEC;
    qint32 rg_SelectedTextColor = -1;  // -1: the cell's own colour
    qint32 rg_TextColor = 0;           // colour of a cell whose own colour is -1
    qint32 rg_RowBackColor = 0xFFFFFF;
    qint32 rg_FrameColor = 0xB99D7F;
    qint32 rg_GridColor = 0xC7C7C7;
    qint32 rg_HeaderRestColor = 0xF0F0F0;
    qint32 rg_HeaderColor = 0xDBEAEB;
    qint32 rg_HeaderHotColor = 0xEEF5FF;
    qint32 rg_HeaderTextColor = 0;
    qint32 rg_CheckGlyphSize;
    qint32 rg_CellMargin;
    qint32 rg_RowGap = 10;
    // Non-zero: every change redraws. Read by rows added on other threads.
    std::atomic<qint32> rg_AutoRedraw{1};
    qint32 rg_CheckStates = 2;  // states a click cycles through: 2 or 3
    qint32 rg_ProgressColumn = -1;
    qint32 rg_ProgressColor = 0x9BFFD5;
    qint32 rg_ClickToEdit = 0;
    qint32 rg_ClickClearsSelection = 0;
    qint32 rg_RowHeightSetting = -1;     // design pixels; 0 or less: automatic
    qint32 rg_HeaderHeightSetting = -1;  // design pixels; 0 or less: automatic
    QString rg_BodyFontFace = QStringLiteral("微软雅黑");
    qint32 rg_BodyFontSize = 11;
    QString rg_HeaderFontFace = QStringLiteral("微软雅黑");
    qint32 rg_HeaderFontSize = 12;
    qint32 rg_MultiSelect = 0;
    qint32 rg_HeaderCheckBox = 0;
    qint32 rg_CheckBoxes = 0;
    qint32 rg_SpaceTogglesCheck = 0;
    qint32 rg_Numbering = 0;  // 1: inserted column titles get the prefix "N."
    // Kept for the owners that set it; the model lock is always taken.
    qint32 rg_ThreadSafe = 0;

    // --- layout state: GUI thread, read-only for owners ----------------------------------------
    qint32 rg_RowHeight = 0;
    qint32 rg_TextHeight = 0;
    qint32 rg_IconSize = 0;
    qint32 rg_HeaderIconSize = 0;
    qint32 rg_EllipsisWidth = 0;
    qint32 rg_FirstColumn = 0;
    qint32 rg_TopRow = 0;
    qint32 rg_RowsPerPage = 0;
    qint32 rg_VScrollShown = 0;
    qint32 rg_HScrollShown = 0;
    qint32 rg_HotColumn = -1;
    qint32 rg_LastHotColumn = -1;
    qint32 rg_ResizeColumn = -1;
    qint32 rg_IconTextX = -1;
    qint32 rg_ProgressLeft = 0, rg_ProgressTop = 0, rg_ProgressRight = 0, rg_ProgressBottom = 0;
    QList<qint32> rg_ColumnRights;
    QList<qint32> rg_ShownColumns;
    QList<bool> rg_PageSelection;
    rg_Velmora_MingLingJi::rg_VelmoraZiTiLei1 rg_BodyFont;
    QList<QImage> rg_RowImages;
    QList<qint32> rg_RowImageModes;
    QList<QImage> rg_HeaderImages;
    QList<qint32> rg_HeaderImageModes;
    qint32 rg_HoverRow = -1, rg_HoverColumn = -1;

    // --- columns (the main window sets them up before any row exists) -------------------------
    // -1 while the list has rows; an index out of 0..count-1 appends. Returns the index used.
    qint32 rg_InsertColumn(qint32 index, const QString& title, qint32 width, qint32 headerImage = -1);
    // False while the list has rows (the cells would no longer match their columns) or when out
    // of range.
    bool removeColumn(qint32 index);
    QString rg_GetColumnTitle(qint32 index) const;
    qint32 rg_SetColumnTitle(qint32 index, const QString& title);
    // Design pixels; 0 when out of range.
    qint32 setColumnWidth(qint32 index, qint32 width);
    qint32 columnCount() const;
    // A copy of the column; a default column when out of range.
    Column columnAt(qint32 index) const;
    qint32 rg_AddHeaderImage(const QByteArray& imageData, const QImage& picture = QImage());

    // --- rows ---------------------------------------------------------------------------------
    // Appends a row; the further texts given become cells 1, 2, ... in their order (one not given
    // is left out). Any thread. Returns the row's index.
    qint32 rg_AddRow(QStringView firstText, qint32 icon, qint64 userValue,
                     std::optional<QStringView> text1 = std::nullopt, std::optional<QStringView> text2 = std::nullopt,
                     std::optional<QStringView> text3 = std::nullopt, std::optional<QStringView> text4 = std::nullopt,
                     std::optional<QStringView> text5 = std::nullopt);
    // Inserts a row at the index (out of range: appends). Cell 0 is firstText when firstSeparate
    // is non-zero or moreTexts is empty, the other texts follow; else the texts alone form the
    // cells. Rows at and after the index move down, and the selection with them.
    qint32 rg_InsertRow(qint32 index, QStringView firstText, qint32 icon, qint64 userValue,
                        const QStringList& moreTexts, qint32 firstSeparate);
    // Inserts a whole record (out of range: appends). Any thread.
    qint32 insertRowRecord(qint32 index, Row row);
    // Appends whole records under one hold of the model lock (records built on other threads
    // come in batches); the vector is left empty. Any thread.
    void appendRowRecords(std::vector<Row>& rows);
    // Removes the row; the selection and the current row follow the rows that move up. 0 when
    // out of range.
    qint32 rg_DeleteRow(qint32 row, qint32 noRedraw = 0);
    void rg_ClearRows();
    qint32 rowCount() const;
    // A copy of the row; a null row when out of range.
    Row rowAt(qint32 row) const;
    qint32 rg_GetRowIcon(qint32 row) const;
    quint8 rg_GetRowFlag(qint32 row) const;
    quint8 rg_GetRowCheckState(qint32 row) const;
    // State 255 advances the row's state; 0 when out of range.
    qint32 rg_SetRowCheckState(qint32 row, quint8 state, qint32 noRedraw = 0);
    // A copy of the first row; a null row when there are none.
    Row rg_GetFirstRowData() const;

    // --- row keys: every inserted row gets a key of its own that sorting, inserting and
    // deleting keep, so work that runs while the rows move can still find its rows ------------
    // 0 when out of range.
    quint64 rowKey(qint32 row) const;
    // The row that holds the key, -1 when it is gone; hint is where it is looked for first.
    qint32 rowOfKey(quint64 key, qint32 hint = -1) const;
    // Sets a cell of the row that holds the key; 0 when the row is gone.
    qint32 setCellTextOfKey(quint64 key, qint32 column, const QString& text, qint32 hint = -1);
    // A row's key and where it was last seen.
    struct KeyedRow {
        quint64 key = 0;
        qint32 hint = -1;
    };
    // Removes every row whose key is given, in one pass; a row found at its hint costs no search.
    // The selection and the current row follow the rows that stay. Returns the number removed.
    qint32 removeRowsOfKeys(const std::vector<KeyedRow>& rows);
    // Calls visit(row index, row) for every row in order, or for the selected rows in their
    // selection order, all under one hold of the model lock: the visitor must not call the list.
    void visitRows(const std::function<void(qint32, const Row&)>& visit) const;
    void visitSelectedRows(const std::function<void(qint32, const Row&)>& visit) const;

    // --- cells --------------------------------------------------------------------------------
    // Empty when out of range. With raw given, the text's UTF-16LE bytes go there instead and the
    // result is empty.
    QString rg_GetCellText(qint32 row, qint32 column, QByteArray* raw = nullptr) const;
    qint32 rg_SetCellText(qint32 row, qint32 column, const QString& text);
    qint32 rg_GetCellTextColor(qint32 row, qint32 column) const;
    // Sets a cell's colours (-1 the list's own); 0 when out of range or the row lacks the cell.
    qint32 setCellColors(qint32 row, qint32 column, qint32 textColor, qint32 backColor);
    static QString rg_GetCellTextOfBuffer(const Row& row, qint32 column);
    static qint32 rg_GetCellTextColorOfBuffer(const Row& row, qint32 column);
    static qint32 rg_GetCellValue2OfBuffer(const Row& row, qint32 column);

    qint32 rg_AddRowImage(const QByteArray& imageData, const QImage& picture = QImage());

    // --- selection ----------------------------------------------------------------------------
    void rg_EnableMultiSelect();
    // Multi-select: the first selected row (-1 none); else the current row (-1 none).
    qint32 rg_GetCurrentRow();
    // A copy of the selected rows of multi-select mode, first entry = anchor.
    QList<qint32> selectedRows() const;
    // Rows that do not exist are left out; redraws the rows whose selection changed.
    void setSelectedRows(const QList<qint32>& rows);
    void setCurrentRow(qint32 row);

    // --- drawing, layout, scrolling (GUI thread; requests from any thread) --------------------
    void rg_DrawRows(qint32 row, qint32 column, qint32 replace, qint32 selectionOnly, qint32 singleRow,
                     qint32 immediate);
    void rg_LayoutAndRedraw(qint32 layoutOnly, qint32 immediate);
    void rg_UpdateBodyFontMetrics();
    void rg_PlaceScrollBars();
    qint32 rg_DrawCheckGlyph(plat::ui::Canvas& surface, qint32 x, qint32 y, qint32 size, quint8 state);
    void rg_EnsureVisible(qint32 row, qint32 column);
    // Pitch of a row: row height + row gap.
    qint32 pitch() const { return rg_RowHeight + rg_RowGap; }
    // The tooltip kept for a cell of the page (page slot, display column).
    QString cellTip(qint32 slot, qint32 displayColumn) const;

    // --- sorting ------------------------------------------------------------------------------
    // Reorders the rows by a key of the kind (0 to 13) read from the column; each call reverses
    // the direction of the previous one. 1 when sorted, 0 when refused.
    qint32 rg_Sort(qint32 kind, qint32 column);

    // --- editing ------------------------------------------------------------------------------
    qint32 rg_BeginCellEdit(qint32 row, qint32 column, qint32 trigger);
    void rg_EndCellEdit();
    bool isEditing() const { return m_editing; }
    quint8 headerCheckState() const;
    qint32 rg_FireRowSelected(qint32 row, qint32 cause);

    // --- events (GUI thread; first arguments the list and the binding's extra value) ----------
    // 1 stops the right press's further handling.
    plat::Event<qint32(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 column)> rg_RowRightButtonDown;
    // Non-zero: the cell keeps its old text.
    plat::Event<qint32(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 column, const QString& oldText,
                       const QString& newText)>
        rg_CellEditCommitted;
    // trigger 1 second click, 2 F2. Non-zero refuses; a column other than -1 put in editColumn
    // edits that column instead.
    plat::Event<qint32(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 column, qint32 trigger, qint32& editColumn)>
        rg_CellEditStarting;
    // cause 1 left press, 2 Up/Down, 3 right press; row -1 below the last row.
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 cause)> rg_RowSelected;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 column)> rg_HoverCellChanged;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 column)> rg_HeaderClicked;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, quint8 state)> rg_RowCheckClicked;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 key, qint32 modifiers)> rg_KeyDown;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 column)> rg_HeaderRightButtonDown;
    plat::Event<void(rg_VelmoraChaoLieKuang1*, qint64, qint32 row, qint32 column)> rg_RowDoubleClicked;

    using HeaderClickedHandler = std::function<void(rg_VelmoraChaoLieKuang1*, qint64, qint32)>;
    using RowDoubleClickedHandler = std::function<void(rg_VelmoraChaoLieKuang1*, qint64, qint32, qint32)>;
    // A missing receiver or handler clears the binding.
    void rg_SetHeaderClickedHandler(HeaderClickedHandler handler, const plat::EventReceiver* receiver,
                                    qint64 extra = 0);
    void rg_SetRowDoubleClickedHandler(RowDoubleClickedHandler handler, const plat::EventReceiver* receiver,
                                       qint64 extra = 0);

    // --- input (GUI thread; called by the surfaces, public for tests) -------------------------
    // source: the surface the input came from. Modifier words: ModCtrl 0x2000, ModShift 0x8000.
    void rg_OnMouseMoveRaw(QWidget* source, qint32 x, qint32 y);
    void rg_OnMouseMove(qint32 x, qint32 y, qint32 force);
    // button -1: called from the right press.
    void rg_OnLeftButtonDown(QWidget* source, qint32 button, qint32 x, qint32 y, qint32 modifiers);
    void rg_OnLeftButtonUp(QWidget* source, qint32 button, qint32 x, qint32 y);
    qint32 rg_OnRightButtonDown(QWidget* source, qint32 x, qint32 y, qint32 modifiers);
    void rg_OnRightButtonUp(QWidget* source);
    void rg_OnDoubleClick(QWidget* source, qint32 x, qint32 y);
    void rg_OnKeyDown(qint32 key, qint32 modifiers);
    void rg_OnWheel(qint32 notches);
    void rg_OnScrollBarMoved(rg_VelmoraGunDongTiao1* bar, qint32 position);

    // The children, for owners and tests.
    plat::ui::Control* headerSurface() const;
    plat::ui::Control* bodySurface() const;
    QLineEdit* editBox() const;
    rg_VelmoraGunDongTiao1* vScrollBar() const { return m_vBar; }
    rg_VelmoraGunDongTiao1* hScrollBar() const { return m_hBar; }
    // The scroll bars' largest positions.
    qint32 vBarMaximum() const;
    qint32 hBarMaximum() const;
    plat::ui::Control* vScrollPanel() const { return m_vPanel; }
    plat::ui::Control* hScrollPanel() const { return m_hPanel; }

    // Counters for the benchmark and the tests: drawings of rows, placements of the scroll bars.
    struct DrawCounters {
        qint64 rowDrawings = 0;   // rg_DrawRows carried out (not queued)
        qint64 fullDrawings = 0;  // of which full
        qint64 placements = 0;    // rg_PlaceScrollBars carried out
    };
    DrawCounters drawCounters() const { return m_counters; }

    qint32 backgroundColor() const override;

protected:
    void onCreate() override;
    void onShown() override;
    void onHidden() override;
    void onResized(int width, int height) override;
    void onTimer(int id) override;
    bool onMouseWheel(int notches, int keys, int x, int y) override;
    bool onKeyDown(int virtualKey, int modifiers) override;

private:
    friend class SuperListSurface;
    friend class SuperListEditBox;
    struct SortEntry;

    // Drawing requests.
    static constexpr qint32 AppendedRowsMarker = INT_MIN;
    // What one drawing covers. The default is the whole page.
    struct DrawRequest {
        qint32 row = -1;               // the first row drawn, -1 for the page
        qint32 column = -1;            // the only column drawn, -1 for all
        bool placeScrollBars = false;  // the row count changed: place the scroll bars as well
        bool selectionOnly = false;    // only rows whose selection changed since the page was drawn
        bool singleRow = false;        // only the rows from row to the last row given
    };
    void onQueueItem(rg_Velmora_MingLingJi::rg_VelmoraDuiLieLei* queue, const rg_Velmora_MingLingJi::QueueItem& item);
    void queueDraw(const DrawRequest& request);
    void noteRowsAppended();
    void drawAppendedRows();
    void drawRowsNow(const DrawRequest& request, qint32 lastRow);
    enum class Relayout { LayoutAndDraw, LayoutOnly };
    void layoutAndRedrawNow(Relayout what);
    void schedulePlaceScrollBars();
    void placeBodySurfaces();
    bool isGuiThread() const;
    void createScrollBars();
    void onVScroll(qint32 position);
    void onHScroll(qint32 position);
    QString bodyFontText(bool bold) const;
    void paintRowCells(plat::ui::Canvas& c, const Row& row, qint32 slot, bool selected, qint32 onlyColumn,
                       bool fillFirst, qint32 W);
    // Where a row cell's pieces lie between the cell's left and right edges (body coordinates), as
    // the drawing places them; the in-place edit box starts at the text as well.
    struct CellPlaces {
        qint32 checkX = -1;  // the check glyph's left edge, -1 when it is not drawn
        qint32 icon = -1;    // the row's image index for the cell (may be out of range), -1 none
        qint32 iconX = -1;   // the image's left edge, -1 when it is not drawn
        qint32 textX = 0;
    };
    CellPlaces cellPlaces(const Row& row, qint32 column, qint32 left, qint32 right, bool selected) const;

    // Input helpers.
    bool isBody(QWidget* source) const;
    bool isHeader(QWidget* source) const;
    void headerHoverTick();
    // Starts following the pointer over the header from (x, y) of the header, unless already.
    void followHeaderHover(qint32 x, qint32 y);
    // The hot column and the column whose edge would be dragged, for the header's x; the cursor
    // shape follows.
    void headerHitAt(qint32 x);
    void resizeTick();
    void dragTick();
    void moveSelectionByKey(qint32 key);
    void setClickedCell(qint32 row, qint32 column);
    void setVBarPosition(qint32 position);
    void setHBarPosition(qint32 position);
    qint32 vBarPosition() const;
    qint32 hBarPosition() const;

    // Sorting.
    void sortRowsLocked(qint32 kind, qint32 column, bool ascending);

    // Model: guarded by rg_ListLock.
    mutable std::mutex rg_ListLock;
    std::vector<Row> rg_Rows;
    QList<Column> rg_Columns;
    qint32 rg_CurrentRow = -1;
    QList<qint32> rg_SelectedRows;
    quint8 rg_HeaderCheckState = 0;
    // The cell being edited in place; the row follows inserted, deleted and sorted rows (-1 once
    // the row is gone, so a late commit changes nothing).
    qint32 rg_EditRow = -1, rg_EditColumn = 0;
    // The cell of the last completed click, which F2 edits; its row follows the rows in the same
    // way (-1 once the row is gone).
    qint32 rg_ClickedRow = 0, rg_ClickedColumn = 0;
    qint32 m_appendedFrom = INT_MAX;
    quint64 m_lastRowKey = 0;
    std::atomic<bool> m_appendRequestPending{false};
    std::atomic<qint32> rg_Shown{0};

    // GUI thread state.
    qint32 m_sortToggle = 0;
    qint32 rg_LastTopRow = -1;
    QList<bool> rg_LastPageSelection;
    QHash<qint32, QString> rg_CellTips;
    qint32 rg_HeaderOriginX = 0, rg_HeaderOriginY = 0;
    qint32 rg_ResizeStartX = 0, rg_ResizeStartWidth = 0;
    qint32 rg_LeftPressed = 0;
    qint32 rg_LastMouseX = 0, rg_LastMouseY = 0;
    qint32 rg_DragY = 0, rg_PressY = 0, rg_DragRow = 0, rg_AnchorRow = 0, rg_DragTargetRow = 0;
    qint32 rg_PressScreenY = 0;
    qint32 rg_LastCursorY = 0, rg_LastCursorX = 0;
    qint32 rg_PressRow = 0, rg_PressColumn = 0;
    qint32 rg_VScrolled = 0;
    quint32 rg_LastPressTick = 0;
    // The body's last press was the second of a double-click: its release opens no edit.
    bool m_pressWasDoubleClick = false;
    QString m_editStartText;
    bool m_editing = false;
    bool m_placePending = false;
    static constexpr qint64 FrameMilliseconds = 16;
    QElapsedTimer m_lastPlacement;
    bool m_boldFont = false;
    DrawCounters m_counters;

    rg_Velmora_MingLingJi::rg_VelmoraDuiLieLei rg_DrawQueue;
    rg_Velmora_MingLingJi::rg_VelmoraDuiLieLei rg_RefreshQueue;

    SuperListSurface* m_header = nullptr;
    SuperListSurface* m_body = nullptr;
    SuperListEditBox* m_edit = nullptr;
    plat::ui::Control* m_hPanel = nullptr;
    plat::ui::Control* m_vPanel = nullptr;
    rg_VelmoraGunDongTiao1* m_vBar = nullptr;
    rg_VelmoraGunDongTiao1* m_hBar = nullptr;
    QWidget* m_boldMeasure = nullptr;  // measures emphasised first cells
    qint32 m_bodyBackColor = -1;       // the row background the body was last set up with
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
