// Painting the tree box: one row per visible node from the top node down, connecting lines,
// widths, tooltips and the scroll bars; and the icon list the rows draw from.
#include "tree/tree_box.h"

#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/scale.h"
#include "tree/tree_box_parts.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/font_description.h"

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

namespace {

// Fills the place of a missing box in the box lists, so each list has one entry per drawn row and
// the row number indexes them all.
constexpr qint32 NoBox = 0x7FFFFFFF;
constexpr qint32 SelectionColor = 0xC06000;

// Halves go away from zero: a box of 15 in a row of 20 is offset by 2.5, which becomes 3.
qint32 roundHalfAway(double v) { return qint32(std::lround(v)); }

// What the connecting lines and the tooltips need of a drawn row.
struct DrawnRow {
    qint32 node = 0;
    qint32 level = 0;
    // Left edge of the expand box column; the connecting line of the row's level runs one margin
    // to the left of it.
    qint32 x = 0;
    qint32 y = 0;
    qint32 textX = 0;
    qint32 textRight = 0;
    bool hasBox = false;
    QString text;
};

}  // namespace

// Empty data becomes a null picture, which addIconImage takes as the order to empty the icon list.
qint32 rg_VelmoraShuXingKuang::rg_AddIcon(const QByteArray& pictureData)
{
    return addIconImage(pictureData.isEmpty() ? QImage() : plat::ui::imageFromBytes(pictureData));
}

// Returns the new picture's index, or -1 after emptying the list. The larger side of the latest
// picture sets the icon column for all rows: after a 16x16 and then a 24x20 picture the column is
// 24 wide.
qint32 rg_VelmoraShuXingKuang::addIconImage(const QImage& picture)
{
    rg_Icons.append(picture);
    rg_IconModes.append(-1);
    rg_IconWidth = std::max(picture.width(), picture.height());
    qint32 index = qint32(rg_Icons.size()) - 1;
    // A picture without size clears both parallel lists. The width of 0 also removes the icon
    // column and its margin from the row layout.
    if (rg_IconWidth == 0) {
        rg_Icons.clear();
        rg_IconModes.clear();
        index = -1;
    }
    repaintIfAuto();
    return index;
}

QFont rg_VelmoraShuXingKuang::rowFont(bool bold, bool underline) const
{
    // Bit 0 selects bold and bit 1 underline, the same order in which paintPass fills the four
    // fonts; bold underlined is 3.
    return m_fonts[(bold ? 1 : 0) + (underline ? 2 : 0)];
}

// Stores the request before the early returns, so a top node asked for while redrawing is off
// still takes effect at the next paint. A negative value keeps the present top node.
void rg_VelmoraShuXingKuang::rg_Paint(qint32 topNode)
{
    // A top node asked for while a paint runs is kept for the pass that restarts.
    if (topNode >= 0)
        m_requestedTop = topNode;
    if (!rg_AutoRedraw || !rg_Shown || !m_display)
        return;
    if (!m_paintGuard.rg_TryBegin())
        return;
    ++m_paintCalls;
    // A pass returns false when its result is out of date, for instance after a handler removed
    // nodes or the drawing grew, and is then run again from the start.
    for (;;) {
        if (paintPass())
            break;
    }
    m_paintGuard.rg_End();
}

// Draws everything into m_drawing and copies it to the display only at the end, so an abandoned
// pass never shows half a picture. Measurements come first, then rows, connecting lines, width,
// tooltips and scroll bars; each stage uses the numbers of the one before. Returns false to ask
// rg_Paint for another pass.
bool rg_VelmoraShuXingKuang::paintPass()
{
    using rg_Velmora_MingLingJi::rg_ScaleByDpi;
    ++m_paintPasses;
    if (!rg_IndexBuildersOff)
        rg_StartIndexBuilders();
    const qint32 background = rg_Disabled ? 0xECECEC : rg_BackColor;
    if (rg_TextBackColor == -1)
        rg_TextBackColor = background;
    if (m_requestedTop >= 0) {
        rg_TopNode = m_requestedTop;
        m_requestedTop = -1;
    }
    // A top node that no longer exists (nodes removed under it) would leave the view blank.
    if (!validNode(rg_TopNode))
        rg_TopNode = 0;
    const double scale = plat::ui::scaleFactor();
    qint32 box = qint32(scale * 15);
    // An odd size gives the plus sign a middle pixel: a scale of 2 gives 30, raised to 31.
    if (box % 2 == 0)
        ++box;
    rg_BoxSize = box;

    const QString description = rg_FontFace + QStringLiteral(", ") + QString::number(rg_FontSize);
    for (int i = 0; i < 4; ++i) {
        rg_Velmora_MingLingJi::rg_VelmoraZiTiLei1 font;
        font.rg_SetFromText(description + QStringLiteral(", 0, 0, 0, 0, 0"));
        font.bold = (i & 1) ? 1 : 0;
        font.underline = (i & 2) ? 1 : 0;
        m_fonts[i] = plat::ui::fontFromDescription(font.rg_ToText());
    }
    plat::ui::Canvas& c = m_drawing;
    const qint32 clientW = clientWidth(), clientH = std::max(1, clientHeight());
    // The drawing keeps the width the previous pass settled on, which may exceed the client area;
    // only a changed height resizes it here.
    if (c.isNull() || c.height() != clientH)
        c.resize(std::max(1, c.isNull() ? clientW : c.width()), clientH, false, background);
    c.setFont(m_fonts[0]);
    rg_TextHeight = c.textExtent(QStringLiteral("A")).height();
    rg_RowHeight = rg_RowHeightSetting >= 1 ? qint32(rg_RowHeightSetting * scale) : rg_TextHeight;
    rg_CheckBoxSize = rg_CheckBoxes ? box : 0;
    // The row grows to its tallest part: a setting of 20 at scale 1 with text 16, box 15 and icons
    // 24 gives 24.
    rg_RowHeight = std::max({rg_RowHeight, box, rg_TextHeight, rg_IconWidth});
    const qint32 pitch = rg_RowSpacing + rg_RowHeight;
    // Rounded up so a partly visible last row is drawn too: a height of 100 with a pitch of 24
    // gives 5 rows.
    rg_RowCapacity = qint32(std::ceil(double(clientH) / std::max(1, pitch)));

    c.clearClip();
    c.clear(background);
    // These lists describe the drawn rows by row number, so a restarted pass must begin with them
    // empty.
    rg_DrawnNodes.clear();
    rg_ExpandBoxLeft.clear();
    rg_CheckBoxLeft.clear();
    rg_HitLeft.clear();
    rg_HitRight.clear();
    rg_WidestRow = 0;
    if (m_visibleVersion != m_version)
        rebuildVisibleRows();

    const qint32 margin = rg_Margin;
    const qint32 halfSpacing = rg_RowSpacing / 2;
    const qint32 current = rg_GetCurrentNode();
    const qint32 boxGap = box ? qint32(margin * 0.8) : 0;
    const qint32 leftIndent = rg_ScaleByDpi(rg_LeftIndent), level1Indent = rg_ScaleByDpi(rg_Level1Indent);
    // With margin 5, box 15 and a left indent of 4, level 2 starts at 2 * 20 + 4 + 5 = 49. The
    // extra indent moves level 1 alone and is not passed on to deeper levels.
    const auto rowX = [&](qint32 level) {
        return level * (margin + box) + leftIndent + margin + (level == 1 ? level1Indent : 0);
    };
    std::vector<DrawnRow> rows;
    qint32 n = rg_TopNode;
    for (qint32 r = 0; r < rg_RowCapacity; ++r) {
        if (m_paintGuard.rg_TakePending())
            return false;
        if (!validNode(n))
            break;
        // A copy, not a reference: the event handlers fired below may change the tree and so move
        // or remove the record in the vector.
        const TreeNodeRecord rec = m_nodes[size_t(n)];
        const qint32 y = r * pitch + margin;
        rg_DrawnNodes.append(n);
        const qint32 W = c.width();
        // The full-width band goes down before the row's contents, which are then drawn on top of
        // it.
        if (rg_FullRowSelect && n == current && !rg_Disabled) {
            c.setBrush(SelectionColor);
            c.setPen(background);
            c.rectangle(0, y - halfSpacing, W, y + halfSpacing + rg_RowHeight);
        }
        // A node keeps its folder's exact name; it shows as the name's shown text.
        QString text = plat::displayPath(rec.text);
        text.remove(QLatin1Char('\n'));
        text.remove(QLatin1Char('\r'));
        if (text.size() > MaxDrawnText)
            text = text.left(MaxDrawnText) + QStringLiteral("..");
        const quint8 s = rec.expand;
        const qint32 level = rec.level;
        // The count is appended after the text was shortened, so a long name cannot cut it off.
        if (level == rg_CountLevel) {
            const qint32 count = rg_GetSubtreeRange(n, nullptr, nullptr, 0);
            if (count > 0)
                text += QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
        }
        if (rg_AskNodeText)
            rg_QueryNodeText.fire(this, rg_QueryNodeText.extra(), n, text);
        if (!validNode(n))
            return false;  // the handler changed the tree: start over
        const qint32 x = rowX(level);
        // The value combines two flags: 1 and 3 are bold, 2 and 3 are expanded. Tests for s below
        // 2 therefore mean collapsed.
        const bool bold = s == 1 || s == 3;
        const bool underline = rg_HotTracking && n == rg_HoverNode && n != current;
        // The font must be chosen before the text is measured, because bold text can be wider.
        c.setFont(rowFont(bold, underline));
        const qint32 checkRoom = rg_CheckBoxSize != 0 && level != rg_NoCheckLevel ? rg_CheckBoxSize : 0;
        const qint32 checkGap = checkRoom ? margin : 0;
        // Continuing the example from x = 49 with a gap of 4, a check box and icons of 16: 49 + 15
        // + 4 + 15 + 5 + 16 + 5 puts the text at 109.
        const qint32 textX = x + box + boxGap + checkRoom + checkGap + rg_IconWidth + (rg_IconWidth ? margin : 0);
        const qint32 textRight = textX + c.textExtent(text).width();
        rg_WidestRow = std::max(rg_WidestRow, textRight + margin);

        const bool hasBox = box != 0 && rg_HasChildren(n);
        if (hasBox) {
            const qint32 t = y + roundHalfAway((rg_RowHeight - box) / 2.0);
            c.setPen(0xFF8080);
            c.setBrush(0xFFFFFF);
            c.rectangle(x + 2, t + 2, x + box - 2, t + box - 2);
            c.setPen(0);
            // Middle of the box: 15 gives 11 / 2 + 2 = 7, with seven pixels on either side.
            const qint32 m = (box - 4) / 2 + 2;
            c.line(x + 4, t + m, x + box - 4, t + m);
            // The upright stroke turns the minus into a plus and is drawn for collapsed nodes
            // only.
            if (s < 2)
                c.line(x + m, t + 4, x + m, t + box - 4);
            rg_ExpandBoxLeft.append(x);
        } else {
            rg_ExpandBoxLeft.append(NoBox);
        }

        bool checkDrawn = false;
        // A check value of 3 draws no box, yet the text stays in line with its neighbours because
        // checkRoom does not look at the value.
        if (rg_CheckBoxSize != 0 && rec.check <= 2) {
            const qint32 cx = x + box + boxGap;
            const qint32 cy = y + roundHalfAway((rg_RowHeight - box) / 2.0);
            const qint32 side = box;
            c.setPen(0xFF0000);
            c.setBrush(0xFFFFFF);
            c.rectangle(cx, cy, cx + side, cy + side);
            const qint32 d = qint32(scale * 2);
            // Value 1 fills the inside of the box; value 2 fills only its lower left half.
            if (rec.check == 1) {
                c.setPen(background);
                c.setBrush(0x0000FF);
                c.rectangle(cx + d, cy + d, cx + side - d, cy + side - d);
            } else if (rec.check == 2) {
                c.setPen(background);
                c.setBrush(0x0000FF);
                c.polygon({QPoint(cx + d, cy + d - 1), QPoint(cx + d, cy + side - d - 1),
                           QPoint(cx + side - d, cy + side - d - 1)});
            }
            checkDrawn = true;
            rg_CheckBoxLeft.append(cx);
        }
        if (!checkDrawn)
            rg_CheckBoxLeft.append(NoBox);

        if (rg_IconWidth != 0) {
            const qint32 icon = n == current && rec.selectedIcon != -1 ? rec.selectedIcon : rec.icon;
            // An index outside the list draws nothing, but the icon column stays reserved so the
            // texts remain aligned.
            if (icon >= 0 && icon < rg_Icons.size()) {
                const QImage& picture = rg_Icons[icon];
                // Smaller pictures are centred in the column: one 16 wide in a column of 24 moves
                // right by 4.
                const qint32 ix = x + box + boxGap + checkRoom + checkGap + (rg_IconWidth - picture.width()) / 2;
                const qint32 iy =
                    y + roundHalfAway((rg_RowHeight - rg_IconWidth) / 2.0) + (rg_IconWidth - picture.height()) / 2;
                // Pictures keep their transparency: the loader gives bitmaps with alpha.
                c.drawImageAlpha(ix, iy, picture);
            }
        }

        if (rg_FullRowSelect) {
            rg_HitLeft.append(0);
            rg_HitRight.append(W);
        } else {
            // Without full row selection the hit range begins at the icon's left edge and ends
            // with the text; in the example it starts at 109 - 16 - 5 = 88.
            rg_HitLeft.append(textX - rg_IconWidth - (rg_IconWidth ? margin : 0));
            rg_HitRight.append(textRight);
        }

        qint32 fore, back;
        // The disabled look takes precedence over the selection: grey text with nothing painted
        // behind it.
        if (rg_Disabled) {
            fore = 0x808080;
            back = -1;
        } else if (n == current) {
            if (!rg_FullRowSelect) {
                c.setBrush(SelectionColor);
                c.setPen(background);
                c.rectangle(textX - 2, y - halfSpacing, textRight + 2, y + halfSpacing + rg_RowHeight);
            }
            fore = 0xFFFFFF;
            back = SelectionColor;
            if (rg_AskSelectionColor)
                back = rg_QuerySelectionBackColor.fireOr(SelectionColor, this, rg_QuerySelectionBackColor.extra(), n,
                                                         SelectionColor);
        } else {
            const qint32 own = m_shortRecords ? -1 : rec.textColor;
            if (rg_ColorMode == 0) {
                fore = own;
                if (rg_AskTextColor)
                    fore = rg_QueryNodeTextColor.fireOr(0, this, rg_QueryNodeTextColor.extra(), n, fore);
            } else {
                bool highlight = false;
                // Mode 2 highlights the current node's parent and that parent's direct children;
                // mode 3 highlights the whole branch under the current node's top ancestor. If
                // there is no such ancestor, the current node takes its place.
                if (rg_ColorMode == 2) {
                    qint32 p = rg_GetParentNode(current);
                    if (p < 0)
                        p = current;
                    highlight = rg_GetParentNode(n) == p || n == p;
                } else if (rg_ColorMode == 3) {
                    qint32 p = rg_GetTopAncestor(current);
                    if (p < 0)
                        p = current;
                    highlight = rg_GetTopAncestor(n) == p || n == p;
                }
                fore = highlight ? rg_HighlightColor : rg_DimColor;
                if (rg_AskTextColor && fore == rg_HighlightColor)
                    fore = rg_QueryNodeTextColor.fireOr(0, this, rg_QueryNodeTextColor.extra(), n, fore);
                // A colour of -1 passes the choice on: first to the node's own colour, then to the
                // tree's text colour.
                if (fore == -1)
                    fore = own;
            }
            if (fore == -1)
                fore = rg_TextColor;
            back = m_shortRecords ? -1 : rec.backColor;
            if (back == -1)
                back = rg_TextBackColor;
        }
        c.setTextColor(fore);
        if (back == -1) {
            c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
        } else {
            c.setBackgroundMode(plat::ui::BackgroundMode::Opaque);
            c.setBackgroundColor(back);
        }
        c.textOut(textX, y + roundHalfAway((rg_RowHeight - rg_TextHeight) / 2.0), text);
        rows.push_back(DrawnRow{n, level, x, y, textX, textRight, hasBox, text});

        // The colour handlers may have removed nodes as well, so the index is checked again before
        // subtreeEnd uses it.
        if (!validNode(n))
            return false;
        // A collapsed node is skipped with its whole subtree: if node 4 ends at 9, the next row is
        // 10; expanded, it is 5.
        n = (s < 2 ? subtreeEnd(n) : n) + 1;
    }

    if (rg_Lines && !rows.empty()) {
        c.setPen(0xC0C0C0);
        const qint32 h = rg_RowHeight / 2;
        const qint32 firstDrawn = rows.front().node, lastDrawn = rows.back().node;
        // The short horizontal line reaches the expand box, or crosses the empty box column when
        // the row has none.
        const auto stub = [&](const DrawnRow& e) {
            c.line(e.x - margin, e.y + h, e.x + (e.hasBox ? 0 : box), e.y + h);
        };
        std::vector<qint32> remembered;  // per level: the latest drawn row of that level, -1 none
        qint32 previousLevel = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (m_paintGuard.rg_TakePending())
                return false;
            const DrawnRow& e = rows[i];
            const qint32 L = e.level;
            // Going back up a level forgets the deeper rows, so children of different parents are
            // not joined. With levels 1, 2, 1, 2 the last row does not connect to the second.
            if (L < previousLevel) {
                for (size_t j = size_t(L) + 1; j < remembered.size(); ++j)
                    remembered[j] = -1;
            }
            if (remembered.size() < size_t(L) + 1)
                remembered.resize(size_t(L) + 1, -1);
            const qint32 p = remembered[size_t(L)];
            if (p >= 0 && L >= 1) {
                const DrawnRow& pr = rows[size_t(p)];
                c.line(pr.x - margin, pr.y + h, e.x - margin, e.y + h);
                stub(pr);
                stub(e);
            } else if (L >= 1) {
                // No earlier sibling was drawn; if one exists above the view, the line comes in
                // from the top edge.
                const qint32 previous = rg_GetPreviousSibling(e.node);
                if (previous >= 0 && previous < firstDrawn) {
                    c.line(e.x - margin, 0, e.x - margin, e.y + h);
                    stub(e);
                }
            }
            remembered[size_t(L)] = qint32(i);
            previousLevel = L;
            if (L >= 1) {
                // A next sibling below the last drawn row lets the line run out through the bottom
                // edge.
                const qint32 next = rg_GetNextSibling(e.node);
                if (next >= 0 && next > lastDrawn) {
                    c.line(e.x - margin, e.y + h, e.x - margin, c.height());
                    stub(e);
                }
            }
        }
        if (tablesCurrent()) {
            // Lines of ancestors whose later siblings lie below the view.
            for (qint32 a = rg_GetParentNode(firstDrawn); a >= 0; a = rg_GetParentNode(a)) {
                const qint32 La = m_nodes[size_t(a)].level;
                const qint32 next = rg_GetNextSibling(a);
                if (La >= 1 && next >= 0 && next > lastDrawn)
                    c.line(rowX(La) - margin, 0, rowX(La) - margin, c.height());
            }
        }
    }

    // Widths, tooltips, scroll bars, presentation.
    const qint32 vBarWidth = m_vBar->width(), hBarHeight = m_hBar->height();
    // The capacity may include a cut-off row, so one is taken off: with a capacity of 5, four rows
    // need no bar and five do.
    rg_VBarShown = rg_RowCapacity - 1 < visibleRowCount() ? 1 : 0;
    qint32 w = std::max(rg_WidestRow, clientW - (rg_VBarShown ? vBarWidth + 1 : 0));
    w = std::clamp(w, 1, 65535);
    // Rows are measured while they are drawn, so the needed width is known only now. The repeated
    // pass finds the drawing already wide enough unless the rows have changed.
    if (c.width() != w) {
        const bool grew = w > c.width();
        c.resize(w, clientH, true, background);
        m_display->setRect(plat::ui::Control::KeepCoordinate, plat::ui::Control::KeepCoordinate, w, clientH);
        if (grew)
            return false;  // rows right of the old width were cut off: draw again
    }
    // The surface follows the drawing's width too: it may have been sized before the drawing was.
    if (m_display->height() != clientH || m_display->width() != w)
        m_display->setRect(plat::ui::Control::KeepCoordinate, plat::ui::Control::KeepCoordinate, w, clientH);
    rg_RowTips.clear();
    const qint32 displayX = m_display->x();
    for (size_t i = 0; i < rows.size(); ++i) {
        const DrawnRow& e = rows[i];
        // A row gets a tooltip only if its text is cut off at either side. With the display at
        // -40, a client width of 200 and a bar of 17, text ending at 230 reaches 190, past the
        // limit of 183.
        const bool inside = e.textRight + displayX <= clientW - (rg_VBarShown ? vBarWidth : 0) && e.textX >= -displayX;
        rg_RowTips.insert(qint32(i), inside ? QString() : e.text.left(MaxDrawnText));
    }
    if (m_paintGuard.rg_TakePending())
        return false;

    rg_HBarShown = !rg_NoHorizontalScroll && c.width() > clientW - (rg_VBarShown ? vBarWidth + 1 : 0) ? 1 : 0;
    m_hBar->setRect(1, clientH - hBarHeight - 1, std::max(1, clientW - 2 - (rg_VBarShown ? vBarWidth : 0)),
                    plat::ui::Control::KeepSize);
    m_vBar->setRect(clientW - vBarWidth - 1, 1, plat::ui::Control::KeepSize,
                    std::max(1, clientH - 2 - (rg_HBarShown ? hBarHeight : 0)));
    if (rg_HBarShown) {
        const double hidden = c.width() - (clientW - (rg_VBarShown ? vBarWidth + 1 : 0));
        // One step scrolls by a text height and positions start at 1: 100 hidden pixels at height
        // 16 give 7 steps and a maximum of 8.
        m_hBar->rg_SetMaxPosition(qint32(std::ceil(hidden / std::max(1, rg_TextHeight))) + 1);
    } else {
        m_hBar->rg_SetPosition(1);
    }
    if (rg_VBarShown) {
        // The horizontal bar covers part of the view, so it adds one step: 50 rows with a capacity
        // of 10 give 43 with it and 42 without.
        const qint32 maximum = visibleRowCount() + (rg_HBarShown ? 1 : 0) - rg_RowCapacity + 2;
        const qint32 oldMaximum = vBarMaximum();
        if (maximum != oldMaximum) {
            // Whether the bar stood at its old end must be noted before the new maximum replaces
            // the old one.
            rg_EndFollow = rg_HBarShown && vBarPosition() == oldMaximum ? 1 : 0;
            m_vBar->rg_SetItemCount(visibleRowCount());
            m_vBar->rg_SetMaxPosition(maximum);
        }
    } else {
        m_vBar->rg_SetPosition(1);
        // When every row fits, the view has to start at node 0. The next pass finds it there, so
        // this does not repeat.
        if (rg_TopNode != 0) {
            m_requestedTop = 0;
            return false;
        }
    }
    // The backing panels take their place from the bars and so are positioned after them.
    if (rg_VBarShown)
        m_vBacking->setRect(m_vBar->x(), m_vBar->y(), vBarWidth + 1, clientH);
    if (rg_HBarShown)
        m_hBacking->setRect(m_hBar->x(), m_hBar->y(), clientW, hBarHeight + 1);
    m_vBacking->setVisible(rg_VBarShown);
    m_vBar->setVisible(rg_VBarShown);
    m_hBacking->setVisible(rg_HBarShown);
    m_hBar->setVisible(rg_HBarShown);
    // The bars are raised above their backings, and an open rename box above everything.
    m_vBar->raise();
    m_hBar->raise();
    if (m_edit)
        m_edit->raise();

    c.copyTo(m_display->canvas(), 0, 0);
    m_display->present();
    // A request that arrived since the last check leads to one more pass, even though this picture
    // was already shown.
    return !m_paintGuard.rg_TakePending();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
