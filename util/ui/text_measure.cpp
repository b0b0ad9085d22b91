#include "util/ui/text_measure.h"

#include "config/ui_caches.h"
#include "platform/ui/control.h"
#include "util/text_helpers.h"
#include "util/ui/dpi_commands.h"

#include <QFontMetrics>
#include <QWidget>

#include <cmath>
#include <limits>

namespace rg_Velmora_MingLingJi {

using rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao;

QString defaultFontDescription() { return QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"); }

bool measureTextExtent(const QWidget* control, const QString& text, QSize& size)
{
    size = QSize(0, 0);
    if (!control)
        return false;
    if (const auto* c = dynamic_cast<const plat::ui::Control*>(control); c && !c->hasWindow())
        return false;
    const QFontMetrics fm(control->font());
    size = QSize(fm.horizontalAdvance(text), fm.height());
    return true;
}

namespace {

qint32 partitionOf(const QString& fontDescription)
{
    if (rg_TextSizeFontIndex.rg_ContainsKey(fontDescription))
        return rg_TextSizeFontIndex.value(fontDescription);
    rg_TextWidthTables.emplace_back();
    rg_TextHeightTables.emplace_back();
    const qint32 slot = qint32(rg_TextWidthTables.size()) - 1;
    rg_TextSizeFontIndex.rg_FindOrInsert(fontDescription) = slot;
    return slot;
}

qint32 cachedSize(const QWidget* control, const QString& text, const QString& fontDescription, bool wantWidth)
{
    const qint32 slot = partitionOf(fontDescription);
    const qint64 key = rg_TextCacheKey(text);
    rg_ChangZhengShuDaoZhengShuHaXiBiao& widths = rg_TextWidthTables[size_t(slot)];
    rg_ChangZhengShuDaoZhengShuHaXiBiao& heights = rg_TextHeightTables[size_t(slot)];
    rg_ChangZhengShuDaoZhengShuHaXiBiao& wanted = wantWidth ? widths : heights;
    if (wanted.rg_ContainsKey(key))
        return wanted.value(key);
    QSize size;
    // A control without a window measures (0, 0); caching that would keep the zero for good.
    if (measureTextExtent(control, text, size)) {
        widths.rg_FindOrInsert(key) = size.width();
        heights.rg_FindOrInsert(key) = size.height();
    }
    return wantWidth ? size.width() : size.height();
}

// The width the shortening works with: estimated for very long texts.
qint32 widthForShortening(const QWidget* control, const QString& text, qint32 fontSize)
{
    if (text.size() > 5000)
        return rg_EstimateTextWidth(text, fontSize, 0.6);
    QSize size;
    measureTextExtent(control, text, size);
    return size.width();
}

}  // namespace

qint32 rg_GetCachedTextWidth(const QWidget* control, const QString& text, QString& fontDescription)
{
    if (fontDescription.isEmpty())
        fontDescription = defaultFontDescription();
    return cachedSize(control, text, fontDescription, true);
}

qint32 rg_GetCachedTextHeight(const QWidget* control, const QString& text, const QString& fontDescription)
{
    return cachedSize(control, text, fontDescription, false);
}

qint64 rg_TextCacheKey(const QString& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    const qint32 n = qint32(quint32(quint64(text.size()) * 2));
    quint64 s = 0;
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 product = qint32(quint32(i) * quint32(bytes[i - 1]));
        s = s * 31u + quint64(qint64(product));
    }
    // The 31-bit content hash of the same bytes.
    quint32 h = quint32(n);
    const qint32 words = n / 4;
    for (qint32 w = 0; w < words; ++w) {
        const unsigned char* p = bytes + w * 4;
        h = h * 5u + (quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
    }
    for (qint32 i = words * 4; i < n; ++i)
        h = h * 5u + bytes[i];
    const qint32 hash = n == 0 ? 0 : qint32(h & 0x7FFFFFFFu);
    return qint64(quint64(qint64(n)) * s + quint64(qint64(hash)));
}

qint32 rg_MeasureMultiLineText(const QWidget* control, QString fontDescription, QStringList& lines,
                               QList<qint32>& widths, QList<qint32>& heights, qint32& totalHeight, qint32 lineGap,
                               const QString& text)
{
    totalHeight = 0;
    lines.clear();
    if (text.isEmpty())
        return 0;
    lines = text.split(QStringLiteral("\r\n"));
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    const QString emptyLineSample = rg_TextHeightSample.left(1);
    qint32 widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& measured = lines[i].isEmpty() ? emptyLineSample : lines[i];
        const qint32 w = rg_GetCachedTextWidth(control, measured, fontDescription);
        const qint32 t = rg_GetCachedTextHeight(control, measured, fontDescription);
        widths.append(w);
        if (i > 0)
            totalHeight += lineGap;
        heights.append(t);
        totalHeight += t;
        widest = std::max(widest, w);
    }
    return widest;
}

qint32 rg_MeasureTextWidth(const QWidget* control, const QString& text, qint32 fontSize)
{
    return widthForShortening(control, text, fontSize);
}

qint32 rg_EstimateTextWidth(const QString& text, qint32 fontSize, double factor)
{
    const double b = double(halfWidthCells(text));
    const double s = libraryScaleFactor();
    const double w = double(fontSize) * b * (s * factor) + s * factor * 3.5 * b;
    if (!(w > std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (!(w < std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(std::trunc(w));
}

bool rg_TruncateTextToWidth(const QWidget* control, QString& text, qint32 maxWidth, qint32 ellipsisWidth,
                            qint32 fontSize)
{
    const auto widthOf = [&](const QString& t) { return widthForShortening(control, t, fontSize); };
    const qint32 w = widthOf(text);
    if (ellipsisWidth == 0) {
        QSize dots;
        measureTextExtent(control, QStringLiteral(".."), dots);
        ellipsisWidth = dots.width();
    }
    if (w <= maxWidth)
        return false;
    const qint32 room = maxWidth - ellipsisWidth;
    if (room < 0) {
        text.clear();
        return false;
    }
    // Halve while the head is too wide.
    QString half;
    for (;;) {
        half = text.left(text.size() / 2);
        const qint32 c = widthOf(half);
        if (c > room) {
            text = half;
            continue;
        }
        if (c == room) {
            text = half + QStringLiteral("..");
            return true;
        }
        break;
    }
    // Grow from about two thirds of the last text that was too wide towards all of it.
    const qsizetype length = text.size();
    QString grown;
    bool took = false;
    for (qsizetype k = 3;; ++k) {
        const qsizetype m = length - (length % k) - (length / k);
        if (m < 1)
            break;
        grown = text.left(m);
        took = true;
        if (widthOf(grown) >= room)
            break;
    }
    text = took ? grown : half;
    // Trim one character at a time.
    qsizetype n = text.size();
    while (n > 0 && widthOf(text.left(n)) > room)
        --n;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;  // never half a character
    text = text.left(n) + QStringLiteral("..");
    return true;
}

}  // namespace rg_Velmora_MingLingJi
