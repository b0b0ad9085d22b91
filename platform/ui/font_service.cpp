/*
 * Turns a comma-separated description into a QFont and an escapement. applyFontDescription()
 * starts from defaultGuiFont() and lets each piece present override one property, so a short or
 * empty description keeps the defaults. Named faces pass through withFallback(), which also
 * registers the substitutions on first use.
 */
#include "platform/ui/font_service.h"

#include "platform/numbers.h"
#include "platform/ui/scale.h"

#include <QGuiApplication>

#include <cmath>

namespace plat::ui {

namespace {

void installSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Faces the designs name; fontconfig's own aliases do not know the Chinese names.
    for (const char* face : {"微软雅黑", "Microsoft YaHei", "宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei",
                             "楷体", "KaiTi", "仿宋", "FangSong"})
        QFont::insertSubstitution(QString::fromUtf8(face), cjkFallbackFamily());
}

QFont withFallback(QFont font, const QString& face)
{
    installSubstitutions();
    QStringList families{face};
    // The fallback is not listed twice when it is itself the face asked for.
    if (face != cjkFallbackFamily())
        families.append(cjkFallbackFamily());
    font.setFamilies(families);
    return font;
}

}  // namespace

QString cjkFallbackFamily() { return QStringLiteral("WenQuanYi Micro Hei"); }

QFont defaultGuiFont()
{
    // QGuiApplication::font() needs a GUI application; under a plain core application a default
    // QFont is used.
    QFont font = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
    if (font.pixelSize() <= 0) {
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        // Adding 0.5 before the cut rounds to the nearest pixel: 9 points at 96 dpi give 12.
        font.setPixelSize(std::max(1, int(points * textDpi() / 72.0 + 0.5)));
    }
    return withFallback(font, font.family());
}

bool isFontBlank(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x3000; }

QStringList splitFontDescription(const QString& description)
{
    QStringList pieces;
    if (description.isEmpty())
        return pieces;
    qsizetype start = 0;
    while (start <= description.size()) {
        qsizetype end = description.indexOf(QLatin1Char(','), start);
        const bool last = end < 0;
        if (last)
            end = description.size();
        qsizetype a = start, b = end;
        while (a < b && isFontBlank(description.at(a)))
            ++a;
        while (b > a && isFontBlank(description.at(b - 1)))
            --b;
        // An empty piece between commas is kept so later pieces hold their positions: "a,,b,"
        // gives "a", "" and "b".
        if (!(last && start == description.size() && start > 0))  // nothing after a final ","
            pieces.append(description.mid(a, b - a));
        if (last)
            break;
        start = end + 1;
    }
    return pieces;
}

AppliedFont applyFontDescription(const QString& description)
{
    AppliedFont result;
    result.font = defaultGuiFont();
    QStringList pieces = splitFontDescription(description);
    if (pieces.size() > 7)
        pieces.resize(7);
    QFont& font = result.font;
    if (pieces.size() > 0 && !pieces[0].isEmpty())
        font = withFallback(font, pieces[0].left(31));
    if (pieces.size() > 1) {
        // The sign is dropped, in 64 bits because the smallest 32-bit value has no positive
        // counterpart. At 96 dpi both 12 and -12 give 16 pixels; 0 leaves the default size.
        const qint64 p = std::llabs(qint64(plat::parseInt32(pieces[1])));
        const int pixels = int(std::trunc(double(p) * textDpi() / 72.0 + 0.5));
        if (pixels > 0)
            font.setPixelSize(pixels);
    }
    const QString one = QStringLiteral("1");
    // Only an exact "1" switches a style on; any other piece, even an empty one, switches it off.
    if (pieces.size() > 2)
        font.setWeight(pieces[2] == one ? QFont::Bold : QFont::Normal);
    if (pieces.size() > 3)
        font.setItalic(pieces[3] == one);
    if (pieces.size() > 4)
        font.setUnderline(pieces[4] == one);
    if (pieces.size() > 5)
        font.setStrikeOut(pieces[5] == one);
    if (pieces.size() > 6 && !pieces[6].isEmpty()) {
        // The remainder can be negative, so it is shifted into 0 to 3599: -450 becomes 3150, and
        // 3700 becomes 100.
        int a = plat::parseInt32(pieces[6]) % 3600;
        if (a < 0)
            a += 3600;
        result.escapement = a;
    }
    return result;
}

}  // namespace plat::ui
