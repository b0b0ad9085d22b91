/*
 * Converts colours between an integer with red in the low byte, then green and blue, a hue,
 * saturation and lightness triple on a scale of 240, and hex text with red first. The functions
 * share no state. Fractions are cut off in both directions of the triple conversion, so a round
 * trip can change a colour slightly.
 */
#include "util/colors.h"

#include "platform/ascii.h"

#include <cmath>

namespace rg_Velmora_MingLingJi {

namespace {

// Truncates a channel value times 255 and keeps its low 8 bits; values no integer can hold
// (from absurd inputs) give 0 rather than undefined behaviour.
quint32 channelByte(double v)
{
    // Full strength 1.0 gives 255 and 0.5 gives 127.
    const double scaled = v * 255;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return 0;
    return quint32(qint64(scaled)) & 0xFFu;
}

qint32 truncated(double v)
{
    if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0)
        return 0;
    return qint32(v);
}

}  // namespace

QList<qint32> rg_ColorToHsl(qint32 color)
{
    const quint32 c = quint32(color);
    const double r = (c & 0xFF) / 255.0;
    const double g = ((c >> 8) & 0xFF) / 255.0;
    const double b = ((c >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    const double l = (mx + mn) / 2;
    double h = 0;
    double s = 0;
    // Greys keep hue and saturation 0. Without this test they would divide by a delta of 0.
    if (std::fabs(delta) >= 1e-6) {
        s = l <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
        const double dr = (mx - r) / delta;
        const double dg = (mx - g) / delta;
        const double db = (mx - b) / delta;
        // h counts sixths of the circle: pure green 0x00FF00 gives 2 + 1 - 1 = 2, and the result
        // is 80, 240, 120.
        if (r == mx)
            h = db - dg;
        else if (g == mx)
            h = 2 + dr - db;
        else
            h = 4 + dg - dr;
        // Magenta comes out as -1 and wraps to 5, hue 200.
        if (h < 0)
            h += 6;
    }
    return {truncated(h * 40), truncated(s * 240), truncated(l * 240)};
}

qint32 rg_HslToColor(double hue, double saturation, double lightness)
{
    const double l = lightness / 240;
    const double s = saturation / 240;
    const double hi = l <= 0.5 ? (1 + s) * l : s + l - s * l;
    double r = l;
    double g = l;
    double b = l;
    if (hi > 0) {
        // hi and lo are the strongest and weakest channel; the third lies between them. Hue 100
        // gives x = 2.5: green is hi, red lo and blue halfway.
        const double lo = 2 * l - hi;
        const double x = hue / 240 * 6;
        // Below 0 is outside the circle too (truncation alone would fold -1 < x < 0 into sextant 0).
        const qint64 k = std::isfinite(x) && x >= 0 && x < 1e18 ? qint64(x) : -1;
        const double f = x - double(k);
        const double rise = lo + (hi - lo) * f;
        const double fall = hi - (hi - lo) * f;
        switch (k) {
        case 0:
            r = hi, g = rise, b = lo;
            break;
        case 1:
            r = fall, g = hi, b = lo;
            break;
        case 2:
            r = lo, g = hi, b = rise;
            break;
        case 3:
            r = lo, g = fall, b = hi;
            break;
        case 4:
            r = rise, g = lo, b = hi;
            break;
        case 5:
            r = hi, g = lo, b = fall;
            break;
        default:
            break;  // outside the circle: grey of the lightness
        }
    }
    return qint32(channelByte(r) + channelByte(g) * 256 + channelByte(b) * 65536);
}

QString rg_ColorToHexText(qint32 color)
{
    if (color == -1)
        return {};
    const quint32 c = quint32(color);
    QString out = QStringLiteral("#");
    // Red comes first in the text: 0x0080FF becomes #FF8000.
    for (int shift : {0, 8, 16})
        out += QStringLiteral("%1").arg((c >> shift) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

qint32 rg_HexTextToColor(const QString& text)
{
    const qsizetype hash = text.indexOf(u'#');
    // Without a hash sign the last six characters count, so a prefix such as 0x is ignored.
    const QString digits = hash >= 0 ? text.mid(hash + 1) : text.right(6);
    quint32 color = 0;
    // Takes whole pairs, four at most; a single digit left over is dropped.
    for (qsizetype i = 0; i + 1 < digits.size() && i < 8; i += 2) {
        const quint32 byte = ((quint32(plat::hexDigitValue(digits[i].unicode())) << 4) |
                              quint32(plat::hexDigitValue(digits[i + 1].unicode()))) &
                             0xFF;
        // i advances two characters per byte, so 4 * i shifts by 0, 8, 16 and 24.
        color |= byte << (4 * i);
    }
    return qint32(color);
}

}  // namespace rg_Velmora_MingLingJi
