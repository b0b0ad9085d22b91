#pragma once
// Pixel sizes of texts in a control's font, with a process-wide cache partitioned by font
// description. GUI thread only.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace rg_Velmora_MingLingJi {

// The font description that an empty one stands for in the width query.
QString defaultFontDescription();

// The width of the text as one line in the control's current font, cached under the font
// description. An empty description becomes the default one, in the caller's variable too.
qint32 rg_GetCachedTextWidth(const QWidget* control, const QString& text, QString& fontDescription);
// The height, cached likewise; an empty description is a partition of its own here.
qint32 rg_GetCachedTextHeight(const QWidget* control, const QString& text, const QString& fontDescription);
// The cache key of a text (0 for the empty text).
qint64 rg_TextCacheKey(const QString& text);

// Splits the text at "\r\n" into lines (an empty line measured as the first character of the
// height sample) and appends each line's width and height; totalHeight sums the heights plus
// lineGap between lines. Returns the widest line's width.
qint32 rg_MeasureMultiLineText(const QWidget* control, QString fontDescription, QStringList& lines,
                               QList<qint32>& widths, QList<qint32>& heights, qint32& totalHeight, qint32 lineGap,
                               const QString& text);

// Uncached width; texts over 5000 characters are estimated instead.
qint32 rg_MeasureTextWidth(const QWidget* control, const QString& text, qint32 fontSize);
// (size + 3.5) x factor x scale pixels per half-width cell of the text (halfWidthCells): the
// same under every locale.
qint32 rg_EstimateTextWidth(const QString& text, qint32 fontSize, double factor);
// Shortens the text to fit maxWidth with ".." appended; ellipsisWidth 0 measures "..". True when
// the text was shortened.
bool rg_TruncateTextToWidth(const QWidget* control, QString& text, qint32 maxWidth, qint32 ellipsisWidth,
                            qint32 fontSize);

// The measure itself: the text's extent as one line in the control's font; (0, 0) and false when
// the control has no window yet (such sizes are never cached).
bool measureTextExtent(const QWidget* control, const QString& text, QSize& size);

}  // namespace rg_Velmora_MingLingJi
