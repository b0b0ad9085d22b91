// The super list box: header, rows of the visible page, body font metrics, layout of the
// surfaces, scrolling.
#include "controls/super_list.h"

#include "controls/super_list_parts.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "util/text_helpers.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/text_measure.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using rg_Velmora_MingLingJi::rg_MakeLong;
using rg_Velmora_MingLingJi::rg_ScaleByDpi;
using rg_Velmora_MingLingJi::rg_TruncateTextToWidth;

namespace {
// trunc(0.3 x margin), the gap around a check glyph.
qint32 glyphGap(qint32 margin) { return qint32(std::trunc(0.3 * margin)); }
}  // namespace

// --- notifications ----------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::onShown()
{
    // layoutAndRedrawNow and drawRowsNow return at once while this flag is 0, so it has to be
    // raised before the redraw is requested, or the control would come up without its content.
    rg_Shown = 1;
    rg_LayoutAndRedraw(0, 0);
}

void rg_VelmoraChaoLieKuang1::onHidden() { rg_Shown = 0; }

void rg_VelmoraChaoLieKuang1::onResized(int width, int height)
{
    // A zero width or height leaves the previous layout as it was, and the check on m_header
    // covers a resize that comes before the surfaces exist.
    if (width == 0 || height == 0 || !m_header)
        return;
    // The order matters: the body is placed from the header's height, the metrics derive the rows
    // per page from the body's height, and the redraw uses both.
    m_header->setRect(0, 0, width, KeepSize);
    placeBodySurfaces();
    rg_UpdateBodyFontMetrics();
    rg_LayoutAndRedraw(0, 0);
}

void rg_VelmoraChaoLieKuang1::placeBodySurfaces()
{
    // The body starts on the header's last pixel line, so the two frames share one line instead of
    // showing a double one. With a control 200 high and a header of 25, the body begins at 24 and
    // is 175 high. A control lower than its header gives the body height 0, not a negative one.
    const int h = m_header->height();
    m_body->setRect(0, h - 1, width(), std::max(0, height() - h));
}

// --- font metrics -----------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::rg_UpdateBodyFontMetrics()
{
    if (!m_body)
        return;
    // The regular font goes to the body and the bold one to m_boldMeasure, which paintRowCells
    // uses for emphasized cells. Since the body has just been given the regular font, m_boldFont
    // is reset with it; a stale flag would make the next painting skip a font change it needs.
    const QString text = bodyFontText(false);
    rg_BodyFont.rg_SetFromText(text);
    m_body->setFontDescription(text);
    m_boldFont = false;
    m_boldMeasure->setFont(plat::ui::fontFromDescription(bodyFontText(true)));
    const plat::ui::Canvas& c = m_body->canvas();
    rg_EllipsisWidth = c.textExtent(QStringLiteral("..")).width();
    rg_TextHeight = c.textExtent(QStringLiteral("A")).height();
    // Without a height setting a row is the text height plus 6 scaled pixels. A setting is
    // multiplied by the scale factor and cut to whole pixels: 21 at a factor of 1.5 gives 31.
    rg_RowHeight = rg_RowHeightSetting <= 0 ? rg_TextHeight + rg_ScaleByDpi(6)
                                            : qint32(std::trunc(rg_RowHeightSetting * plat::ui::scaleFactor()));
    // Whatever was asked for, a row is at least as high as its check glyph, its text and its icon,
    // so none of them runs into the next row.
    rg_RowHeight = std::max({rg_RowHeight, rg_CheckGlyphSize, rg_TextHeight, rg_IconSize});
    // The two frame lines do not count as room. The division rounds up, so a row cut by the bottom
    // edge counts too: 100 pixels of room at a pitch of 24 give (100 + 23) / 24 = 5 rows. The
    // scrolling code therefore takes some rows off again when it asks whether a row is fully in
    // view.
    const qint32 room = m_body->height() - 2;
    rg_RowsPerPage = room <= 0 ? 0 : (room + pitch() - 1) / pitch();
    // Keeps the color these metrics were made with; drawRowsNow compares it with rg_RowBackColor
    // and runs this method again when the two differ.
    m_bodyBackColor = rg_RowBackColor;
    m_body->setBackground(rg_RowBackColor);
}

// --- header -----------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::layoutAndRedrawNow(Relayout what)
{
    // While redrawing is off or the control is not shown, the column edges are not rebuilt either,
    // so rg_ShownColumns and rg_ColumnRights stay those of the last header drawing.
    if (!m_header || !rg_AutoRedraw || !rg_Shown)
        return;
    plat::ui::Canvas& c = m_header->canvas();
    m_header->setFontDescription(rg_HeaderFontFace + QStringLiteral(", ") + QString::number(rg_HeaderFontSize) +
                                 QStringLiteral(", 0, 0, 0, 0, 0"));
    const qint32 t = c.textExtent(QStringLiteral("A")).height();
    // The setting is scaled here on each layout, and without one the height follows the header
    // font: a text height of 15 at scale 1 gives 6 + 15 = 21, before the glyph, icon and row gap
    // are taken into account.
    qint32 hh = rg_HeaderHeightSetting <= 0 ? rg_ScaleByDpi(6) + t : rg_ScaleByDpi(rg_HeaderHeightSetting);
    hh = std::max({hh, rg_CheckGlyphSize, t, rg_HeaderIconSize}) + rg_RowGap;
    // A changed header height moves the body and alters how many rows fit, so both are brought up
    // to date before anything is drawn with them.
    if (hh != m_header->height()) {
        m_header->setRect(KeepCoordinate, KeepCoordinate, KeepSize, hh);
        placeBodySurfaces();
        rg_UpdateBodyFontMetrics();
    }

    // A copy of its own, made under the lock: a compare worker may change a title meanwhile, and Qt
    // tells a shared list from an unshared one without ordering, so reading a list that shares the
    // columns' storage after the lock races with the worker's change in place.
    quint8 headerCheck = 0;
    const QList<Column> columns = [&] {
        std::lock_guard lock(rg_ListLock);
        headerCheck = rg_HeaderCheckState;
        return QList<Column>(rg_Columns.cbegin(), rg_Columns.cend());
    }();
    const qint32 W = c.width(), H = c.height();
    c.clear(0xFFFFFF);
    c.setTextColor(rg_HeaderTextColor);
    c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
    // These two lists run in parallel: entry d holds the model index of the d-th column on screen
    // and its right edge in pixels. Row painting, hover detection and the placing of the edit box
    // read them, which is why the header has to be laid out before the rows.
    rg_ShownColumns.clear();
    rg_ColumnRights.clear();
    const bool leftHeld = plat::ui::isKeyHeld(plat::ui::VkLButton);
    qint32 x = 0;
    // Columns left of rg_FirstColumn are scrolled out, and the loop ends at the first one that
    // would begin beyond the surface. A column of width 0 still gets an entry, with the same right
    // edge as its neighbour, so the shown indexes stay consecutive.
    for (qint32 i = std::max(0, rg_FirstColumn); i < columns.size() && x < W; ++i) {
        const Column& col = columns[i];
        c.setPen(rg_FrameColor);
        // The column under the pointer has its own color, and turns white for as long as the left
        // button is held.
        c.setBrush(i == rg_HotColumn ? (leftHeld ? 0xFFFFFF : rg_HeaderHotColor) : rg_HeaderColor);
        qint32 right = x + std::max(0, rg_ScaleByDpi(col.rg_Width));
        bool cut = false;
        // With W = 300, a column that starts at 250 and is 80 wide would end at 330; its edge is
        // set to 300 and it is marked as cut.
        if (right > W) {
            right = W;
            cut = true;
        }
        rg_ShownColumns.append(i);
        rg_ColumnRights.append(right);
        // An uncut column is drawn one pixel wider, so that its right line falls on the left line
        // of the next column. A hidden column, where right equals x, draws no frame.
        if (right > x)
            c.rectangle(x, 0, cut ? right : right + 1, hh);
        x += rg_CellMargin;
        // The test is on model column 0, so the check box disappears when that column is scrolled
        // out. With a margin of 4 and a glyph of 13 the glyph sits at 4 + 1 = 5, and what follows
        // starts at 5 + 4 + 13 + 1 = 23.
        if (i == 0 && rg_CheckBoxes && rg_HeaderCheckBox) {
            x += glyphGap(rg_CellMargin);
            // Half a margin must stay free on the right. A glyph that does not fit is left out
            // whole, and the title moves into its place.
            if (right - rg_CellMargin / 2 - x >= rg_CheckGlyphSize) {
                rg_DrawCheckGlyph(c, x, (hh - rg_CheckGlyphSize) / 2, rg_CheckGlyphSize, headerCheck);
                x += rg_CellMargin + rg_CheckGlyphSize + glyphGap(rg_CellMargin);
            }
        }
        // An image index outside the list means no icon, and then no room is reserved for one.
        if (rg_HeaderIconSize != 0 && col.rg_HeaderImage >= 0 && col.rg_HeaderImage < rg_HeaderImages.size() &&
            right - rg_CellMargin / 2 - x >= rg_HeaderIconSize) {
            const QImage& image = rg_HeaderImages[col.rg_HeaderImage];
            c.drawImageAlpha(x, (hh - image.height()) / 2, image);
            x += rg_HeaderIconSize + rg_CellMargin;
        }
        QString title = col.rg_Title;
        // The title gets what the glyph and icon left over. A negative remainder is possible in a
        // narrow column, which is why the drawing below asks for positive room as well as for
        // text.
        rg_TruncateTextToWidth(m_header, title, right - rg_CellMargin / 2 - x, 0, rg_HeaderFontSize);
        if (!title.isEmpty() && right - rg_CellMargin / 2 - x > 0)
            c.textOut(x, (hh - t + 1) / 2, title);
        // Back to the column's true edge, however far the glyph, icon and title had moved x.
        x = right;
    }
    if (x < W)
        c.fillRect(x, 0, W, H, rg_HeaderRestColor);
    m_header->present();
    // The rows come last because they are painted along the column edges computed above.
    if (what == Relayout::LayoutAndDraw)
        rg_DrawRows(-1, -1, 0, 0, 0, 0);
}

// --- rows -------------------------------------------------------------------------------------

qint32 rg_VelmoraChaoLieKuang1::rg_DrawCheckGlyph(plat::ui::Canvas& surface, qint32 x, qint32 y, qint32 size,
                                                  quint8 state)
{
    // States 0, 1 and 2 are an empty box, a filled box and a half-filled one. Anything higher
    // stands for no check box: nothing is drawn and the result is 0.
    if (state > 2)
        return 0;
    surface.setPen(0xFF0000);
    surface.setBrush(0xFFFFFF);
    surface.rectangle(x, y, x + size, y + size);
    if (state == 1) {
        // Two pixels stay free on each side, so a glyph of 13 at x = 5 is filled from 7 to 16.
        surface.fillRect(x + 2, y + 2, x + size - 2, y + size - 2, 0x0000FF);
    } else if (state == 2) {
        surface.setPen(plat::ui::NoColor);
        surface.setBrush(0x0000FF);
        // The three corners make a triangle over the lower left half of the box.
        surface.polygon({QPoint(x + 2, y + 1), QPoint(x + 2, y + size - 3), QPoint(x + size - 2, y + size - 3)});
    }
    return 1;
}

QString rg_VelmoraChaoLieKuang1::cellTip(qint32 slot, qint32 displayColumn) const
{
    // The key is built from the slot on the page and the position on screen, not from the model's
    // row and column, so a tip belongs to the page as last painted. An unknown key gives an empty
    // string.
    return rg_CellTips.value(rg_MakeLong(slot, displayColumn));
}

void rg_VelmoraChaoLieKuang1::drawRowsNow(const DrawRequest& request, qint32 lastRow)
{
    // The request covers row to lastRow and one model column; -1 for either stands for no
    // restriction. The method first settles what has to be painted, then copies those rows under
    // the lock, and paints from the copies after releasing it.
    const qint32 row = request.row;
    const qint32 column = request.column;
    const bool selectionOnly = request.selectionOnly;
    const bool singleRow = request.singleRow;
    if (!m_body || !rg_AutoRedraw || !rg_Shown)
        return;
    // A column scrolled out on either side has no pixels to renew.
    if (column != -1 && !rg_ShownColumns.isEmpty() &&
        (column < rg_ShownColumns.first() || column > rg_ShownColumns.last()))
        return;
    // None of the requested rows is on the page, so nothing is painted, but the scroll bars are
    // still placed when the request asks for it.
    if (row != -1 && (lastRow < rg_TopRow || row > rg_TopRow + rg_RowsPerPage - 1)) {
        if (request.placeScrollBars)
            rg_PlaceScrollBars();
        return;
    }
    if (m_bodyBackColor != rg_RowBackColor)
        rg_UpdateBodyFontMetrics();
    // Only a full drawing clears the surface and redraws frame, grid and selection bands. The
    // narrower kinds paint over what is there, so their cells have to fill their own background.
    const bool full = column == -1 && !selectionOnly && !singleRow;
    ++m_counters.rowDrawings;
    if (full)
        ++m_counters.fullDrawings;

    // Everything the drawing needs of the model, taken in one short hold of the lock: the page's
    // selection and copies of the rows that will be drawn.
    const qint32 slots = std::max(0, rg_RowsPerPage);
    QList<bool> pageSelection(slots, false);
    std::vector<std::pair<qint32, Row>> rows;  // page slot, row
    // The remembered selection is stored by slot. After a scroll the same slot shows another row,
    // so it can be compared only while the top row is unchanged.
    const bool sameTop = rg_LastTopRow == rg_TopRow;
    qint32 rowCount;
    {
        std::lock_guard lock(rg_ListLock);
        rowCount = qint32(rg_Rows.size());
        // The selection lives in rg_SelectedRows with multiple selection and in rg_CurrentRow
        // without it. Either way it is turned into flags by slot, and selected rows outside the
        // page are dropped.
        if (rg_MultiSelect) {
            for (qint32 s : rg_SelectedRows)
                if (s >= rg_TopRow && s < rg_TopRow + slots)
                    pageSelection[s - rg_TopRow] = true;
        } else if (rg_CurrentRow >= rg_TopRow && rg_CurrentRow < rg_TopRow + slots) {
            pageSelection[rg_CurrentRow - rg_TopRow] = true;
        }
        // With a top row of 10, five slots and 12 rows in the list, slots 0 and 1 are taken and
        // the loop ends at slot 2, where the row would be 12.
        for (qint32 j = 0; j < slots; ++j) {
            const qint32 r = rg_TopRow + j;
            if (r < 0)
                continue;
            if (r >= rowCount)
                break;
            if (singleRow && (r < row || r > lastRow))
                continue;
            // A selection drawing skips rows whose flag has not changed, so moving the selection
            // by one row repaints two rows instead of the page. After a scroll no row is skipped.
            if (selectionOnly && sameTop && j < rg_LastPageSelection.size() &&
                pageSelection[j] == rg_LastPageSelection[j])
                continue;
            if (column != -1 && row != -1) {
                if (r < row)
                    continue;
                if (r > lastRow)
                    break;
            }
            rows.emplace_back(j, rg_Rows[size_t(r)]);
        }
    }
    rg_PageSelection = pageSelection;

    plat::ui::Canvas& c = m_body->canvas();
    const qint32 W = c.width(), H = c.height();
    const qint32 p = pitch();
    if (full) {
        c.clear(rg_RowBackColor);
        c.setPen(rg_FrameColor);
        c.setBrush(plat::ui::NoColor);
        c.rectangle(0, 0, W, H);
        c.setClip(1, 1, W - 1, H - 1);
        // The selection band ends with the last column, or one pixel before the right border when
        // the columns fill the width.
        qint32 R = rg_ColumnRights.isEmpty() ? W : rg_ColumnRights.last();
        if (R >= W)
            R = W - 1;
        c.setPen(rg_GridColor);
        for (qint32 j = 0; j < slots; ++j) {
            // At a pitch of 24, slot 2 is filled from 49 to 72 and its grid line lies at 72. The
            // line is drawn for slots without a row too, so the grid continues below the end of
            // the list.
            if (rg_TopRow + j < rowCount && pageSelection[j])
                c.fillRect(1, j * p + 1, R, (j + 1) * p, rg_SelectedFillColor);
            c.line(1, (j + 1) * p, W - 1, (j + 1) * p);
        }
        qint32 left = 0;
        for (qint32 d = 0; d < rg_ColumnRights.size(); ++d) {
            const qint32 x = rg_ColumnRights[d];
            // A hidden column repeats the edge before it, and the comparison with left keeps that
            // line from being drawn twice.
            if (x > left && x < W)
                c.line(x, 1, x, H - 1);
            left = x;
        }
    }
    // Rows paint inside the frame: the last row on the page may be cut by the body's bottom edge.
    c.setClip(1, 1, W - 1, H - 1);
    // A full drawing has laid down the backgrounds already, hence the negation: cells fill their
    // own only in the partial kinds.
    for (const auto& [slot, r] : rows)
        paintRowCells(c, r, slot, pageSelection[slot], column, !full, W);
    c.clearClip();

    // What the page now shows. A full or selection drawing shows every row's selection; a row
    // drawn alone shows only its own, and a cell drawn alone not even that, so a selection
    // change that such a drawing saw is still drawn by the selection request behind it.
    if (full || selectionOnly) {
        rg_LastTopRow = rg_TopRow;
        rg_LastPageSelection = pageSelection;
    } else if (sameTop && column == -1 && rg_LastPageSelection.size() == pageSelection.size()) {
        // Slots are updated one by one here because the other rows were not repainted. After a
        // scroll the old flags belong to another page, so they are left alone.
        for (const auto& [slot, r] : rows)
            rg_LastPageSelection[slot] = pageSelection[slot];
    }
    if (full || request.placeScrollBars)
        rg_PlaceScrollBars();
    m_body->present();
}

// Works out where the parts of a cell go without drawing anything. paintRowCells and
// rg_BeginCellEdit both use it, which keeps the edit box exactly over the text; a change to the
// spacing belongs here and not in one of the callers. With left 0, margin 4, a glyph of 13 and an
// icon of 16, the glyph is at 5, the icon at 23 and the text at 43.
rg_VelmoraChaoLieKuang1::CellPlaces rg_VelmoraChaoLieKuang1::cellPlaces(const Row& row, qint32 column, qint32 left,
                                                                        qint32 right, bool selected) const
{
    CellPlaces places;
    qint32 x = left + rg_CellMargin;
    if (column == 0) {
        // A selected row may have an icon of its own; -1 there falls back to the normal one.
        places.icon = selected && row.selectedIcon() != -1 ? row.selectedIcon() : row.icon();
        if (rg_CheckBoxes && row.checkState() <= 2) {
            x += glyphGap(rg_CellMargin);
            // When the glyph does not fit, checkX is not set and the painter draws none, though
            // the small gap before it stays in x.
            if (right - rg_CellMargin / 2 - x >= rg_CheckGlyphSize) {
                places.checkX = x;
                x = x + rg_CellMargin + rg_CheckGlyphSize + glyphGap(rg_CellMargin);
            }
        }
        // An index without an image, or too little room, leaves iconX unset and the text where the
        // icon would have been.
        if (places.icon >= 0 && places.icon < rg_RowImages.size() && right - rg_CellMargin / 2 - x >= rg_IconSize) {
            places.iconX = x;
            x += rg_IconSize + rg_CellMargin;
        }
    }
    places.textX = x;
    return places;
}

void rg_VelmoraChaoLieKuang1::paintRowCells(plat::ui::Canvas& c, const Row& row, qint32 slot, bool selected,
                                            qint32 onlyColumn, bool fillFirst, qint32 W)
{
    const qint32 p = pitch();
    const qint32 top = slot * p;
    qint32 left = 0;
    // left moves on in the loop's own step, before d does, so the early continues below cannot
    // leave it at the edge of an earlier column.
    for (qint32 d = 0; d < rg_ShownColumns.size(); left = rg_ColumnRights[d], ++d) {
        const qint32 col = rg_ShownColumns[d];
        const qint32 right = rg_ColumnRights[d];
        if (onlyColumn != -1 && col != onlyColumn)
            continue;
        const bool visible = right > left;
        // The fill stops short of the body's right border. Starting at left + 1 and ending before
        // right also spares the grid lines: a cell from 100 to 180 is filled from 101.
        const qint32 fillRight = right >= W ? W - 1 : right;
        const qint32 back = row.cellBackColor(col);
        if (fillFirst && visible && (selected || back <= 0))
            c.fillRect(left + 1, top + 1, fillRight, top + p, selected ? rg_SelectedFillColor : rg_RowBackColor);
        const qint32 key = rg_MakeLong(slot, d);
        // A hidden column still overwrites its tip, or the text of whatever this slot showed
        // before would remain.
        if (!visible) {
            rg_CellTips.insert(key, QString());
            continue;
        }
        const CellPlaces places = cellPlaces(row, col, left, right, selected);
        const qint32 icon = places.icon;
        const qint32 iconX = places.iconX;
        const qint32 x = places.textX;
        if (places.checkX >= 0)
            rg_DrawCheckGlyph(c, places.checkX, (p - rg_CheckGlyphSize) / 2 + top + 1, rg_CheckGlyphSize,
                              row.checkState());
        // Drawn once the cell has its background, over which it is blended.
        const QImage* iconImage = iconX >= 0 ? &rg_RowImages[icon] : nullptr;
        // A cell holding a name or path keeps its exact text; it shows as the name's shown text.
        const QString full = plat::displayPath(row.cellText(col));
        const bool bold = col == 0 && row.emphasis() == 1;
        // Setting the font is skipped while the canvas already has the right one. m_boldFont
        // outlives the call, so it must change together with each font change on this canvas.
        if (bold != m_boldFont) {
            c.setFont(bold ? m_boldMeasure->font() : m_body->font());
            m_boldFont = bold;
        }
        // The text is measured with the widget whose font it will be drawn in, since bold text
        // takes more room and would otherwise overrun the column.
        QString shown = full;
        if (!shown.isEmpty())
            rg_TruncateTextToWidth(bold ? m_boldMeasure : static_cast<QWidget*>(m_body), shown,
                                   right - rg_CellMargin / 2 - x, rg_EllipsisWidth, rg_BodyFontSize);
        // Only a shortened text gets a tip, limited to its first 1000 characters. A text that fits
        // stores an empty tip, which clears the one left by an earlier page.
        rg_CellTips.insert(key, shown != full ? full.left(1000) : QString());
        // A cell without visible text ends here, with its icon at most; the colors and the
        // progress bar below apply to cells with text.
        if (shown.isEmpty()) {
            if (iconImage)
                c.drawImageAlpha(iconX, top + (p - iconImage->height()) / 2 + 1, *iconImage);
            continue;
        }
        // In a selected row the selection's text color comes first, then the cell's own, then the
        // list's; -1 means not set. An unselected row starts with the cell's own color.
        qint32 color;
        if (selected)
            color = rg_SelectedTextColor != -1 ? rg_SelectedTextColor
                                               : (row.cellTextColor(col) != -1 ? row.cellTextColor(col) : rg_TextColor);
        else
            color = row.cellTextColor(col) != -1 ? row.cellTextColor(col) : rg_TextColor;
        // The cell's own background gives way to the selection, and it has to be laid before the
        // bar, the icon and the text.
        if (!selected && back != -1)
            c.fillRect(left + 1, top + 1, fillRight, top + p, back);
        if (col == rg_ProgressColumn) {
            const qint32 value = plat::parseInt32(full);
            // The number comes from the whole text, not the shortened one. A value outside 1 to
            // 100 draws no bar.
            if (value >= 1 && value <= 100) {
                // The bar spans the inside of the cell: with left 0, right 102 and a value of 50
                // it ends at 1 + 100 * 50 / 100 = 51.
                qint32 barRight = left + 1 + qint32(std::trunc(double(right - left - 2) * value / 100.0));
                if (barRight >= W)
                    barRight = W - 1;
                c.fillRect(left + 1, top + 1, barRight, top + p, rg_ProgressColor);
                // These four fields hold the rectangle of the bar painted last, so with several
                // bars on the page they describe just that one.
                rg_ProgressLeft = left + 1;
                rg_ProgressTop = top + 1;
                rg_ProgressRight = barRight;
                rg_ProgressBottom = top + p;
            }
        }
        if (iconImage)
            c.drawImageAlpha(iconX, top + (p - iconImage->height()) / 2 + 1, *iconImage);
        // Noted once, at the first text drawn beside a valid icon while the field is still -1.
        // rg_OnLeftButtonUp uses it to tell a click on the icon from one on the text.
        if (rg_IconTextX == -1 && col == 0 && icon >= 0 && icon < rg_RowImages.size())
            rg_IconTextX = x;
        c.setTextColor(color);
        c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
        c.textOut(x, top + (p - rg_TextHeight + 1) / 2 + 1, shown);
    }
}

// --- scrolling --------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::rg_EnsureVisible(qint32 row, qint32 column)
{
    // A shown horizontal bar costs one more row at the bottom. With 10 rows per page, no bar and
    // top row 0, row 8 is still in view, while row 9 moves the top to 9 + 0 + 2 - 10 = 1.
    const qint32 h = rg_HScrollShown ? 1 : 0;
    const qint32 rows = rowCount();
    if (row >= 0 && row < rows && (row < rg_TopRow || row > rg_TopRow + rg_RowsPerPage - h - 2))
        rg_TopRow = std::max(0, row + h + 2 - rg_RowsPerPage);
    // Handlers may run here and change the list, so the column count is read afterwards.
    plat::processPendingEvents();
    const qint32 columns = columnCount();
    if (column >= 0 && column < columns) {
        // The rows may have scrolled as well: the vertical bar follows them, or its next move
        // would start from the page it showed before.
        rg_PlaceScrollBars();
        if (rg_VScrollShown && vBarPosition() != rg_TopRow + 1)
            setVBarPosition(rg_TopRow + 1);
        // A column on the left becomes the first one. One on the right shifts the view by the
        // columns it lies beyond the last shown: with 5 shown last, column 7 moves it on by two.
        if (column < rg_FirstColumn)
            rg_FirstColumn = column;
        else if (!rg_ShownColumns.isEmpty() && column > rg_ShownColumns.last())
            rg_FirstColumn += column - rg_ShownColumns.last();
        // The horizontal bar counts visible columns, so hidden ones up to the first column are
        // left out. Each takes five positions: the first is at 1, the second at 6, the third at
        // 11, which onHScroll turns back into 1, 2 and 3.
        qint32 visibleBefore = 0;
        {
            std::lock_guard lock(rg_ListLock);
            for (qint32 i = 0; i <= rg_FirstColumn && i < rg_Columns.size(); ++i)
                if (rg_Columns[i].rg_Width > 0)
                    ++visibleBefore;
        }
        const qint32 wanted = 5 * visibleBefore - 4;
        if (rg_HScrollShown && hBarPosition() != wanted)
            setHBarPosition(wanted);
        else
            rg_LayoutAndRedraw(0, 0);
        return;
    }
    // Without a valid column only the rows matter, so the header is not laid out again.
    rg_PlaceScrollBars();
    if (rg_VScrollShown && vBarPosition() != rg_TopRow + 1)
        setVBarPosition(rg_TopRow + 1);
    else
        rg_DrawRows(row, -1, 1, 0, 0, 0);
}

void rg_VelmoraChaoLieKuang1::onVScroll(qint32 position)
{
    // Bar positions start at 1 and rows at 0; the callers that set the bar add the one back.
    rg_TopRow = std::max(0, position - 1);
    rg_DrawRows(-1, -1, 0, 0, 0, 0);
    // The rows have moved under a pointer that may be standing still, so the hover cell can be out
    // of date. The right-button and double-click handlers look at this flag and find the cell
    // again before they use it.
    rg_VScrolled = 1;
}

void rg_VelmoraChaoLieKuang1::onHScroll(qint32 position)
{
    // Positions 1 to 5 give 1 and 6 to 10 give 2, the ordinal of the visible column that is to
    // come first.
    const qint32 b = (position + 4) / 5;  // ceiling of position / 5 for positions >= 1
    QList<qint32> visible;
    qint32 hidden = 0;
    {
        std::lock_guard lock(rg_ListLock);
        for (qint32 i = 0; i < rg_Columns.size(); ++i) {
            if (rg_Columns[i].rg_Width > 0)
                visible.append(i);
            else
                ++hidden;
        }
    }
    // With no visible column the ordinal cannot be looked up, so the index is worked out from the
    // counts. Otherwise a position past the end stops at the last visible column, and one below 1
    // at the first.
    if (visible.isEmpty())
        rg_FirstColumn = std::max(0, b - 1 + hidden);
    else if (b > visible.size())
        rg_FirstColumn = visible.last();
    else
        rg_FirstColumn = visible[std::max(1, b) - 1];
    rg_LayoutAndRedraw(0, 0);
}

bool rg_VelmoraChaoLieKuang1::onMouseWheel(int notches, int, int, int)
{
    rg_OnWheel(notches);
    return true;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
