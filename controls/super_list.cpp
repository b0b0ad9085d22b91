// The super list box: construction, children, the model (rows, columns, cells, check states,
// selection) and the request queues.
#include "controls/super_list.h"

#include "controls/super_list_parts.h"
#include "platform/clock.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "util/ui/dpi_commands.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using rg_Velmora_MingLingJi::QueueItem;
using rg_Velmora_MingLingJi::rg_ScaleByDpi;
using rg_Velmora_MingLingJi::rg_VelmoraDuiLieLei;

namespace {

// Clearing at least this many rows hands their memory back to the system.
constexpr size_t kManyRows = 10000;

// Keeps just the Control and Shift bits of a mouse message and drops the rest, such as the button
// bits.
qint32 modifiersOfMouseKeys(int keys)
{
    qint32 m = 0;
    if (keys & plat::ui::MkControl)
        m |= plat::ui::ModCtrl;
    if (keys & plat::ui::MkShift)
        m |= plat::ui::ModShift;
    return m;
}

QByteArray packInts(std::initializer_list<qint32> values)
{
    // Left uninitialized because the loop fills it completely: five values make 20 bytes.
    QByteArray block(qsizetype(values.size()) * 4, Qt::Uninitialized);
    char* p = block.data();
    for (qint32 v : values) {
        qToLittleEndian(v, p);
        p += 4;
    }
    return block;
}

// Field i of a request block; a block shorter than its layout reads the missing fields as 0.
qint32 blockField(const QByteArray& block, int i)
{
    // A layout request holds one field, 4 bytes. Asking it for field 1 would need 8, so the answer
    // is 0 instead of a read past the end.
    if (block.size() < (i + 1) * 4)
        return 0;
    return qFromLittleEndian<qint32>(block.constData() + i * 4);
}

}  // namespace

// --- surfaces ---------------------------------------------------------------------------------

void SuperListSurface::onMouseMove(int x, int y, int) { m_list->rg_OnMouseMoveRaw(this, x, y); }

void SuperListSurface::onLButtonDown(int x, int y, int keys)
{
    // The surface passes itself along, so one list method can serve both the header and the body.
    m_list->rg_OnLeftButtonDown(this, 1, x, y, modifiersOfMouseKeys(keys));
}

void SuperListSurface::onLButtonUp(int x, int y, int) { m_list->rg_OnLeftButtonUp(this, 1, x, y); }

void SuperListSurface::onLButtonDblClk(int x, int y, int) { m_list->rg_OnDoubleClick(this, x, y); }

void SuperListSurface::onRButtonDown(int x, int y, int keys)
{
    m_list->rg_OnRightButtonDown(this, x, y, modifiersOfMouseKeys(keys));
}

void SuperListSurface::onRButtonUp(int, int, int) { m_list->rg_OnRightButtonUp(this); }

void SuperListEditBox::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter end the edit and are not handed to QLineEdit, so its own return handling
    // doesn't run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_list->rg_EndCellEdit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // QLineEdit ignores some keys, and Qt passes an ignored key event to the parent widget.
    // Accepting it keeps keys typed during an edit from reaching the list.
    event->accept();
}

void SuperListEditBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The same call as for Return, so one edit can come here a second time if ending it takes the
    // focus from the box.
    m_list->rg_EndCellEdit();
}

// --- construction -----------------------------------------------------------------------------

rg_VelmoraChaoLieKuang1::rg_VelmoraChaoLieKuang1(QWidget* parent)
    : plat::ui::Control(parent), rg_CheckGlyphSize(rg_ScaleByDpi(15)), rg_CellMargin(rg_ScaleByDpi(5))
{
    rg_BodyFont.rg_SetFromText(bodyFontText(false));
    // Both queues deliver to one handler, which tells them apart by the queue's address.
    rg_DrawQueue.rg_ItemTaken.bind(
        this, [this](rg_VelmoraDuiLieLei* q, qint64, const QueueItem& item) { onQueueItem(q, item); });
    rg_RefreshQueue.rg_ItemTaken.bind(
        this, [this](rg_VelmoraDuiLieLei* q, qint64, const QueueItem& item) { onQueueItem(q, item); });
    setAcceptsFocus(true);
}

rg_VelmoraChaoLieKuang1::~rg_VelmoraChaoLieKuang1()
{
    // Drains posted by other threads find the receiver gone and do nothing.
    detachEvents();
    // From here on queueDraw, noteRowsAppended and the deferred layout path return at their
    // rg_Shown tests.
    rg_Shown = 0;
}

bool rg_VelmoraChaoLieKuang1::create(QWidget* parent, int x, int y, int w, int h, int id)
{
    return createWindow(parent, x, y, w > 0 ? w : 500, h > 0 ? h : 350, id);
}

qint32 rg_VelmoraChaoLieKuang1::backgroundColor() const { return parentBackgroundColor(); }

void rg_VelmoraChaoLieKuang1::onCreate()
{
    using plat::ui::designToPixels;
    m_edit = new SuperListEditBox(this);
    // Parked outside the visible area as well as hidden until a cell is edited.
    m_edit->setGeometry(designToPixels(-494), designToPixels(-328), designToPixels(80), designToPixels(24));
    m_edit->hide();

    m_hPanel = new SuperListPanel(this);
    m_hPanel->createWindow(this, 15, 303, 416, 16, HScrollPanelId);
    m_hPanel->hide();
    m_vPanel = new SuperListPanel(this);
    m_vPanel->createWindow(this, 439, 23, 16, 320, VScrollPanelId);
    m_vPanel->hide();

    m_header = new SuperListSurface(this, 0xFFFFFF);
    m_header->setFontDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    m_header->createWindow(this, 5, 5, 496, 34, HeaderId);
    // Created after the panels, and a later sibling is stacked on top in Qt; without the raise
    // calls below it would cover them.
    m_body = new SuperListSurface(this, 0xFFFFFF);
    m_body->setFontDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    m_body->createWindow(this, 77, 147, 496, 264, BodyId);

    m_boldMeasure = new QWidget(this);
    m_boldMeasure->hide();

    // The panels and the scroll bars lie over the body, the edit box over everything.
    m_hPanel->raise();
    m_vPanel->raise();
    createScrollBars();
    m_edit->raise();
}

bool rg_VelmoraChaoLieKuang1::isGuiThread() const { return QThread::currentThread() == thread(); }

plat::ui::Control* rg_VelmoraChaoLieKuang1::headerSurface() const { return m_header; }
plat::ui::Control* rg_VelmoraChaoLieKuang1::bodySurface() const { return m_body; }
QLineEdit* rg_VelmoraChaoLieKuang1::editBox() const { return m_edit; }

QString rg_VelmoraChaoLieKuang1::bodyFontText(bool bold) const
{
    // Bold at size 11 gives the face followed by ", 11, 1, 0, 0, 0, 0": the same seven fields that
    // onCreate hands to the surfaces.
    return rg_BodyFontFace + QStringLiteral(", ") + QString::number(rg_BodyFontSize) +
           (bold ? QStringLiteral(", 1, 0, 0, 0, 0") : QStringLiteral(", 0, 0, 0, 0, 0"));
}

// --- columns ----------------------------------------------------------------------------------

qint32 rg_VelmoraChaoLieKuang1::rg_InsertColumn(qint32 index, const QString& title, qint32 width, qint32 headerImage)
{
    {
        std::lock_guard lock(rg_ListLock);
        // Columns can change only while the list has no rows. Cells are addressed by column
        // number, so moving a column would put existing texts under the wrong title.
        if (!rg_Rows.empty())
            return -1;
        // An index outside the columns means append, and the index really used is returned.
        if (index < 0 || index >= rg_Columns.size())
            index = qint32(rg_Columns.size());
        Column column;
        // The number is fixed at insertion: "Name" put in as the third column becomes "3.Name".
        // Columns inserted or removed before it later don't renumber it.
        column.rg_Title = rg_Numbering == 1 ? QString::number(index + 1) + QLatin1Char('.') + title : title;
        column.rg_Width = width;
        column.rg_HeaderImage = headerImage;
        rg_Columns.insert(index, column);
    }
    // The lock is already released, as it is before every redraw request in this file: asking for
    // one may pump events, and their handlers must not run with the list locked.
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(0, 0);
    return index;
}

bool rg_VelmoraChaoLieKuang1::removeColumn(qint32 index)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (!rg_Rows.empty() || index < 0 || index >= rg_Columns.size())
            return false;
        rg_Columns.removeAt(index);
    }
    // Keeps the first shown column valid: with four columns and the last one in front, removing a
    // column turns 3 into 2. Other threads leave this field alone.
    if (isGuiThread() && rg_FirstColumn > 0 && rg_FirstColumn >= columnCount())
        rg_FirstColumn = std::max(0, columnCount() - 1);
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(0, 0);
    return true;
}

QString rg_VelmoraChaoLieKuang1::rg_GetColumnTitle(qint32 index) const
{
    std::lock_guard lock(rg_ListLock);
    return index >= 0 && index < rg_Columns.size() ? rg_Columns[index].rg_Title : QString();
}

qint32 rg_VelmoraChaoLieKuang1::rg_SetColumnTitle(qint32 index, const QString& title)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (index < 0 || index >= rg_Columns.size())
            return 0;
        // Stored as given, without the number that rg_InsertColumn puts in front.
        rg_Columns[index].rg_Title = title;
    }
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(1, 0);
    return 1;
}

qint32 rg_VelmoraChaoLieKuang1::setColumnWidth(qint32 index, qint32 width)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (index < 0 || index >= rg_Columns.size())
            return 0;
        rg_Columns[index].rg_Width = width;
    }
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(0, 0);
    return 1;
}

qint32 rg_VelmoraChaoLieKuang1::columnCount() const
{
    std::lock_guard lock(rg_ListLock);
    return qint32(rg_Columns.size());
}

rg_VelmoraChaoLieKuang1::Column rg_VelmoraChaoLieKuang1::columnAt(qint32 index) const
{
    std::lock_guard lock(rg_ListLock);
    // Returns a copy, which the caller can read without the lock; a bad index gives a default
    // column.
    return index >= 0 && index < rg_Columns.size() ? rg_Columns[index] : Column();
}

qint32 rg_VelmoraChaoLieKuang1::rg_AddHeaderImage(const QByteArray& imageData, const QImage& picture)
{
    // A ready picture wins, and the bytes are decoded only when it is null.
    const QImage image = picture.isNull() ? plat::ui::imageFromBytes(imageData) : picture;
    rg_HeaderImages.append(image);
    rg_HeaderImageModes.append(-1);
    // The larger side of the image added last sets the icon size for the whole header.
    rg_HeaderIconSize = std::max(image.width(), image.height());
    if (rg_HeaderIconSize == 0) {
        rg_HeaderImages.clear();
        rg_HeaderImageModes.clear();
        return -1;
    }
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(0, 0);
    return qint32(rg_HeaderImages.size()) - 1;
}

// --- rows -------------------------------------------------------------------------------------

qint32 rg_VelmoraChaoLieKuang1::rg_AddRow(QStringView firstText, qint32 icon, qint64 userValue,
                                          std::optional<QStringView> text1, std::optional<QStringView> text2,
                                          std::optional<QStringView> text3, std::optional<QStringView> text4,
                                          std::optional<QStringView> text5)
{
    // Absent texts are skipped, not left as empty cells: with text1 missing and text2 given, text2
    // lands in column 1.
    QStringView texts[6];
    qsizetype n = 0;
    texts[n++] = firstText;
    for (const std::optional<QStringView>* t : {&text1, &text2, &text3, &text4, &text5})
        if (t->has_value())
            texts[n++] = **t;
    return insertRowRecord(-1, Row(icon, userValue, texts, n));
}

qint32 rg_VelmoraChaoLieKuang1::rg_InsertRow(qint32 index, QStringView firstText, qint32 icon, qint64 userValue,
                                             const QStringList& moreTexts, qint32 firstSeparate)
{
    QList<QStringView> texts;
    texts.reserve(moreTexts.size() + 1);
    // With moreTexts given and firstSeparate 0, firstText is ignored and moreTexts starts at
    // column 0. For "a" and {"b", "c"} the cells are b, c; with firstSeparate set they are a, b,
    // c.
    if (firstSeparate || moreTexts.isEmpty())
        texts.append(firstText);
    for (const QString& t : moreTexts)
        texts.append(t);
    return insertRowRecord(index, Row(icon, userValue, texts.constData(), texts.size()));
}

qint32 rg_VelmoraChaoLieKuang1::insertRowRecord(qint32 index, Row row)
{
    qint32 at;
    bool appended;
    {
        std::lock_guard lock(rg_ListLock);
        // Taken under the lock, so rows added by different threads get different keys. The counter
        // isn't set back when rows are deleted or cleared.
        row.setKey(++m_lastRowKey);
        const qint32 n = qint32(rg_Rows.size());
        appended = index < 0 || index >= n;
        if (appended) {
            at = n;
            rg_Rows.push_back(std::move(row));
            // m_appendedFrom is the first appended row not drawn yet, or INT_MAX for none. If rows
            // 10, 11 and 12 arrive between two drawings it stays at 10.
            m_appendedFrom = std::min(m_appendedFrom, at);
        } else {
            at = index;
            rg_Rows.insert(rg_Rows.begin() + at, std::move(row));
            // The rows from the index on moved down one place; the selection moves with them.
            for (qint32& s : rg_SelectedRows)
                if (s >= at)
                    ++s;
            // Since the index is at least 0 here, a value of -1 (no row) stays as it is. An insert
            // at 3 turns current row 5 into 6 and selection {2, 3} into {2, 4}.
            if (rg_CurrentRow >= at)
                ++rg_CurrentRow;
            if (rg_EditRow >= at)
                ++rg_EditRow;
            if (rg_ClickedRow >= at)
                ++rg_ClickedRow;
            // INT_MAX stands for no undrawn rows; incrementing it would overflow and lose that
            // meaning.
            if (m_appendedFrom != INT_MAX && m_appendedFrom >= at)
                ++m_appendedFrom;
        }
    }
    if (appended)
        noteRowsAppended();
    else if (rg_AutoRedraw)
        queueDraw({});  // every row below the new one moved
    return at;
}

void rg_VelmoraChaoLieKuang1::appendRowRecords(std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    {
        std::lock_guard lock(rg_ListLock);
        // Must come before the loop, while the size is still the number of the first new row.
        m_appendedFrom = std::min(m_appendedFrom, qint32(rg_Rows.size()));
        for (Row& row : rows) {
            row.setKey(++m_lastRowKey);
            rg_Rows.push_back(std::move(row));
        }
    }
    // The records have been moved from. Clearing leaves the caller an empty vector whose capacity
    // can be used for the next batch.
    rows.clear();
    noteRowsAppended();
}

qint32 rg_VelmoraChaoLieKuang1::rg_DeleteRow(qint32 row, qint32 noRedraw)
{
    Row removed;  // freed after the lock is released
    {
        std::lock_guard lock(rg_ListLock);
        if (row < 0 || row >= qint32(rg_Rows.size()))
            return 0;
        removed = std::move(rg_Rows[size_t(row)]);
        rg_Rows.erase(rg_Rows.begin() + row);
        // The rows after it moved up one place: so do their selection entries.
        rg_SelectedRows.removeAll(row);
        // Runs after the deleted row's own entry is gone. The other way round, its successor would
        // take the same number and be removed with it: deleting 4 from {4, 5} must leave {4}.
        for (qint32& s : rg_SelectedRows)
            if (s > row)
                --s;
        // A deleted current row leaves none current, instead of passing that role to the row that
        // moves into its place.
        if (rg_CurrentRow == row)
            rg_CurrentRow = -1;
        else if (rg_CurrentRow > row)
            --rg_CurrentRow;
        if (rg_EditRow == row)
            rg_EditRow = -1;
        else if (rg_EditRow > row)
            --rg_EditRow;
        // The clicked column means nothing without its row, so both are reset together.
        if (rg_ClickedRow == row)
            rg_ClickedRow = rg_ClickedColumn = -1;
        else if (rg_ClickedRow > row)
            --rg_ClickedRow;
        // Strictly greater: if the deleted row was itself the first undrawn one, the row after it
        // takes over its number and is still undrawn.
        if (m_appendedFrom != INT_MAX && m_appendedFrom > row)
            --m_appendedFrom;
    }
    if (!noRedraw && rg_AutoRedraw) {
        // rg_TopRow is consulted on the GUI thread only. Other threads, and a deletion above the
        // visible rows, ask with the default request.
        if (isGuiThread() && row >= rg_TopRow)
            queueDraw({.row = row, .placeScrollBars = true});
        else
            queueDraw({});
    }
    return 1;
}

void rg_VelmoraChaoLieKuang1::rg_ClearRows()
{
    std::vector<Row> old;
    {
        std::lock_guard lock(rg_ListLock);
        // The swap takes constant time, so the lock is held briefly; the rows themselves are freed
        // after it is released, without holding up other threads.
        old.swap(rg_Rows);
        rg_SelectedRows.clear();
        // A current row kept by number would point at whichever row comes next at that place.
        rg_CurrentRow = -1;
        rg_EditRow = -1;
        rg_ClickedRow = rg_ClickedColumn = -1;
        // An append request still in the queue now finds nothing to draw.
        m_appendedFrom = INT_MAX;
    }
    // Has to be read before the clear below sets the size to 0.
    const bool many = old.size() >= kManyRows;
    old.clear();
#ifdef __GLIBC__
    // Rows added later from worker threads come from those threads' own heaps, which cannot reuse
    // what the rows freed here held: give it back, so a list refilled from workers does not hold
    // both at once.
    if (many)
        malloc_trim(0);
#endif
    if (rg_AutoRedraw)
        queueDraw({});
}

qint32 rg_VelmoraChaoLieKuang1::rowCount() const
{
    std::lock_guard lock(rg_ListLock);
    return qint32(rg_Rows.size());
}

rg_VelmoraChaoLieKuang1::Row rg_VelmoraChaoLieKuang1::rowAt(qint32 row) const
{
    std::lock_guard lock(rg_ListLock);
    // Copies the whole record so that it stays usable after the lock is gone. For one property the
    // single-value getters are cheaper.
    return row >= 0 && row < qint32(rg_Rows.size()) ? rg_Rows[size_t(row)] : Row();
}

qint32 rg_VelmoraChaoLieKuang1::rg_GetRowIcon(qint32 row) const
{
    std::lock_guard lock(rg_ListLock);
    return row >= 0 && row < qint32(rg_Rows.size()) ? rg_Rows[size_t(row)].icon() : -1;
}

quint8 rg_VelmoraChaoLieKuang1::rg_GetRowFlag(qint32 row) const
{
    std::lock_guard lock(rg_ListLock);
    return row >= 0 && row < qint32(rg_Rows.size()) ? rg_Rows[size_t(row)].emphasis() : 0;
}

quint8 rg_VelmoraChaoLieKuang1::rg_GetRowCheckState(qint32 row) const
{
    std::lock_guard lock(rg_ListLock);
    return row >= 0 && row < qint32(rg_Rows.size()) ? rg_Rows[size_t(row)].checkState() : 0;
}

qint32 rg_VelmoraChaoLieKuang1::rg_SetRowCheckState(qint32 row, quint8 state, qint32 noRedraw)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (row < 0 || row >= qint32(rg_Rows.size()))
            return 0;
        Row& r = rg_Rows[size_t(row)];
        // 255 isn't stored as a state but means advance. With rg_CheckStates 2 the cycle is 0, 1,
        // 0; with 3 it is 0, 1, 2, 0. In the latter case states from 127 up don't wrap by this
        // rule, so 127 becomes 128.
        if (state == 255) {
            const int old = r.checkState();
            int next = old + 1;
            if ((rg_CheckStates == 2 && next > 1) || (rg_CheckStates == 3 && old >= 2 && old <= 126))
                next = 0;
            r.setCheckState(quint8(next));
        } else {
            // An explicit state is stored without checking it against rg_CheckStates.
            r.setCheckState(state);
        }
    }
    if (!noRedraw && rg_AutoRedraw)
        queueDraw({.row = row, .column = 0});
    return 1;
}

rg_VelmoraChaoLieKuang1::Row rg_VelmoraChaoLieKuang1::rg_GetFirstRowData() const
{
    std::lock_guard lock(rg_ListLock);
    return rg_Rows.empty() ? Row() : rg_Rows.front();
}

// --- cells ------------------------------------------------------------------------------------

QString rg_VelmoraChaoLieKuang1::rg_GetCellText(qint32 row, qint32 column, QByteArray* raw) const
{
    std::lock_guard lock(rg_ListLock);
    // Emptied before the range check, so a bad cell doesn't leave an earlier result in the
    // caller's buffer.
    if (raw)
        raw->clear();
    if (row < 0 || row >= qint32(rg_Rows.size()) || column < 0 || column >= rg_Columns.size())
        return QString();
    // A view into the row's own storage, valid only under the lock; both paths below copy out of
    // it before returning.
    const QStringView text = rg_Rows[size_t(row)].cellText(column);
    if (raw) {
        // Two bytes for each UTF-16 unit, low byte first and with no terminator: "A" gives 41 00.
        // When raw is given the text goes there alone, and the returned string is empty.
        raw->resize(text.size() * 2);
        char* p = raw->data();
        for (QChar c : text) {
            qToLittleEndian(c.unicode(), p);
            p += 2;
        }
        return QString();
    }
    return text.toString();
}

qint32 rg_VelmoraChaoLieKuang1::rg_SetCellText(qint32 row, qint32 column, const QString& text)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (row < 0 || row >= qint32(rg_Rows.size()) || column < 0 || column >= rg_Columns.size())
            return 0;
        rg_Rows[size_t(row)].setCellText(column, text);
    }
    if (rg_AutoRedraw)
        queueDraw({.row = row, .column = column});
    return 1;
}

qint32 rg_VelmoraChaoLieKuang1::rg_GetCellTextColor(qint32 row, qint32 column) const
{
    std::lock_guard lock(rg_ListLock);
    if (row < 0 || row >= qint32(rg_Rows.size()) || column < 0 || column >= rg_Columns.size())
        return -1;
    return rg_Rows[size_t(row)].cellTextColor(column);
}

qint32 rg_VelmoraChaoLieKuang1::setCellColors(qint32 row, qint32 column, qint32 textColor, qint32 backColor)
{
    {
        std::lock_guard lock(rg_ListLock);
        if (row < 0 || row >= qint32(rg_Rows.size()) || column < 0 || column >= rg_Columns.size())
            return 0;
        // The row itself can refuse the colours; then nothing is redrawn and the caller gets 0, as
        // for a bad index.
        if (!rg_Rows[size_t(row)].setCellColors(column, textColor, backColor))
            return 0;
    }
    if (rg_AutoRedraw)
        queueDraw({.row = row, .column = column});
    return 1;
}

// Takes no lock, like the two methods below. The row should be a copy the caller holds, such as
// one from rowAt, or be read under the list's lock.
QString rg_VelmoraChaoLieKuang1::rg_GetCellTextOfBuffer(const Row& row, qint32 column)
{
    return row.cellText(column).toString();
}

qint32 rg_VelmoraChaoLieKuang1::rg_GetCellTextColorOfBuffer(const Row& row, qint32 column)
{
    return row.cellTextColor(column);
}

qint32 rg_VelmoraChaoLieKuang1::rg_GetCellValue2OfBuffer(const Row& row, qint32 column)
{
    return row.cellBackColor(column);
}

qint32 rg_VelmoraChaoLieKuang1::rg_AddRowImage(const QByteArray& imageData, const QImage& picture)
{
    const QImage image = picture.isNull() ? plat::ui::imageFromBytes(imageData) : picture;
    rg_RowImages.append(image);
    // The image and mode lists grow and empty together, so one index serves both.
    rg_RowImageModes.append(-1);
    rg_IconSize = std::max(image.width(), image.height());
    // An image that can't be decoded has size 0. That empties the whole list, so indexes returned
    // for earlier images no longer refer to anything.
    if (rg_IconSize == 0) {
        rg_RowImages.clear();
        rg_RowImageModes.clear();
        return -1;
    }
    if (hasWindow())
        rg_UpdateBodyFontMetrics();
    if (rg_AutoRedraw)
        queueDraw({});
    return qint32(rg_RowImages.size()) - 1;
}

// --- selection --------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::rg_EnableMultiSelect()
{
    rg_MultiSelect = 1;
    queueDraw({});
}

qint32 rg_VelmoraChaoLieKuang1::rg_GetCurrentRow()
{
    std::lock_guard lock(rg_ListLock);
    // Repairs a number that no longer fits the rows before it is handed out, which is why this
    // getter isn't const.
    if (rg_CurrentRow < -1 || rg_CurrentRow >= qint32(rg_Rows.size()))
        rg_CurrentRow = -1;
    // Multiple selection ignores rg_CurrentRow. The answer is the row selected first, not the
    // topmost: after setSelectedRows({7, 2}) it is 7.
    if (rg_MultiSelect)
        return rg_SelectedRows.isEmpty() ? -1 : rg_SelectedRows.first();
    return rg_CurrentRow;
}

QList<qint32> rg_VelmoraChaoLieKuang1::selectedRows() const
{
    std::lock_guard lock(rg_ListLock);
    return rg_SelectedRows;
}

void rg_VelmoraChaoLieKuang1::setSelectedRows(const QList<qint32>& rows)
{
    {
        std::lock_guard lock(rg_ListLock);
        rg_SelectedRows.clear();
        rg_SelectedRows.reserve(rows.size());
        // Selecting all of a few hundred thousand rows stays linear.
        std::vector<bool> taken(rg_Rows.size());
        // Keeps the given order and drops duplicates and rows that don't exist: with five rows,
        // {3, 3, 9, 1} becomes {3, 1}.
        for (qint32 r : rows)
            if (r >= 0 && r < qint32(rg_Rows.size()) && !taken[size_t(r)]) {
                taken[size_t(r)] = true;
                rg_SelectedRows.append(r);
            }
    }
    queueDraw({.selectionOnly = true});
}

void rg_VelmoraChaoLieKuang1::setCurrentRow(qint32 row)
{
    {
        std::lock_guard lock(rg_ListLock);
        // A row out of range clears the current row. rg_SelectedRows is untouched, so with
        // multiple selection on, rg_GetCurrentRow doesn't show the change.
        rg_CurrentRow = row >= 0 && row < qint32(rg_Rows.size()) ? row : -1;
    }
    queueDraw({.selectionOnly = true});
}

// --- requests ---------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::queueDraw(const DrawRequest& request)
{
    // Tested here as well, so callers needn't check first. A request made while hidden or switched
    // off is dropped, and whatever turns drawing on again has to ask for a new one.
    if (!rg_AutoRedraw || !rg_Shown)
        return;
    plat::pumpIfDue();  // does nothing off the GUI thread
    // The order of the five fields is a contract with onQueueItem, which reads them back by
    // number.
    rg_DrawQueue.enqueue(
        packInts({request.row, request.column, request.placeScrollBars, request.selectionOnly, request.singleRow}));
}

void rg_VelmoraChaoLieKuang1::noteRowsAppended()
{
    // Has to come before the pending flag is set. A request dropped after setting it would leave
    // the flag up with nothing queued to clear it, and later appends would ask for no drawing.
    if (!rg_AutoRedraw || !rg_Shown)
        return;
    // One request stands for every row appended until it is served: a burst of rows from the
    // workers costs one drawing, not one per row.
    if (m_appendRequestPending.exchange(true))
        return;
    plat::pumpIfDue();
    // The marker stands where a row number would be. onQueueItem looks at that field alone, as the
    // rows to draw are found when the request is served.
    rg_DrawQueue.enqueue(packInts({AppendedRowsMarker, -1, 1, 0, 1}));
}

void rg_VelmoraChaoLieKuang1::rg_DrawRows(qint32 row, qint32 column, qint32 replace, qint32 selectionOnly,
                                          qint32 singleRow, qint32 immediate)
{
    const DrawRequest request{row, column, replace != 0, selectionOnly != 0, singleRow != 0};
    // Immediate holds only on the GUI thread; a worker's request is queued instead. The direct
    // path skips the rg_AutoRedraw and rg_Shown tests that queueDraw makes.
    if (!immediate || !isGuiThread()) {
        queueDraw(request);
        return;
    }
    drawRowsNow(request, row);
}

void rg_VelmoraChaoLieKuang1::rg_LayoutAndRedraw(qint32 layoutOnly, qint32 immediate)
{
    if (!immediate || !isGuiThread()) {
        if (!rg_AutoRedraw || !rg_Shown)
            return;
        plat::pumpIfDue();
        // A queue of its own, with a one-field block, keeps layout requests apart from row
        // drawings.
        rg_RefreshQueue.enqueue(packInts({layoutOnly}));
        return;
    }
    layoutAndRedrawNow(layoutOnly ? Relayout::LayoutOnly : Relayout::LayoutAndDraw);
}

void rg_VelmoraChaoLieKuang1::onQueueItem(rg_VelmoraDuiLieLei* queue, const QueueItem& item)
{
    if (queue == &rg_RefreshQueue) {
        layoutAndRedrawNow(blockField(item.bytes, 0) ? Relayout::LayoutOnly : Relayout::LayoutAndDraw);
        return;
    }
    const qint32 row = blockField(item.bytes, 0);
    // Checked before the block is read as a row request, since the marker is no real row number.
    if (row == AppendedRowsMarker) {
        drawAppendedRows();
        return;
    }
    drawRowsNow({row, blockField(item.bytes, 1), blockField(item.bytes, 2) != 0, blockField(item.bytes, 3) != 0,
                 blockField(item.bytes, 4) != 0},
                row);
}

void rg_VelmoraChaoLieKuang1::drawAppendedRows()
{
    // Cleared before the range is read. A row appended in between is drawn now, and its extra
    // request finds nothing left. Cleared afterwards, such a row could miss this drawing and have
    // no request of its own.
    m_appendRequestPending = false;
    qint32 from, count;
    {
        std::lock_guard lock(rg_ListLock);
        // Reading the start, resetting it and taking the row count under one lock means each
        // append falls either into this drawing or the next.
        from = m_appendedFrom;
        m_appendedFrom = INT_MAX;
        count = qint32(rg_Rows.size());
    }
    if (!rg_AutoRedraw || !rg_Shown || from == INT_MAX)
        return;
    // Only the part on the visible page is drawn. With top row 100, 20 rows a page and rows 110 to
    // 129 new, that is 110 to 119. With rows 500 to 599 new, first exceeds last and only the
    // scroll bars follow.
    const qint32 first = std::max(from, rg_TopRow);
    const qint32 last = std::min(count, rg_TopRow + rg_RowsPerPage) - 1;
    if (first <= last)
        drawRowsNow({.row = first, .singleRow = true}, last);
    // The scroll bars follow once per pass of the event loop, not once per row.
    schedulePlaceScrollBars();
}

void rg_VelmoraChaoLieKuang1::schedulePlaceScrollBars()
{
    // One waiting timer serves all calls made until it fires. The flag has no lock, so this
    // belongs to the GUI thread.
    if (m_placePending)
        return;
    m_placePending = true;
    // At most one placement a frame, however fast the rows come.
    const qint64 since = m_lastPlacement.isValid() ? m_lastPlacement.elapsed() : FrameMilliseconds;
    // Waits for the rest of the current frame, or not at all if a full one has passed or nothing
    // was placed yet. With this as context object, Qt drops the call if the list is destroyed
    // first.
    QTimer::singleShot(since >= FrameMilliseconds ? 0 : int(FrameMilliseconds - since), this, [this] {
        // Lowered before placing, so a request made during the placement can schedule the next
        // one.
        m_placePending = false;
        // The list may have been hidden, or redrawing switched off, while the timer was waiting.
        if (rg_Shown && rg_AutoRedraw)
            rg_PlaceScrollBars();
    });
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
