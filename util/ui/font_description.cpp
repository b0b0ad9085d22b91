/*
 * Converts a font description between text and typed fields, reading and printing the seven values
 * in the same order and leaving reserved untouched.
 */
#include "util/ui/font_description.h"

#include "platform/numbers.h"
#include "platform/ui/font_service.h"
#include "util/number_format.h"

#include <QStringList>

namespace rg_Velmora_MingLingJi {

namespace {

// Anything unrecognised means off, and nothing is trimmed here: " 1" gives 0.
qint32 flagOf(const QString& piece)
{
    return piece.compare(QLatin1String("1"), Qt::CaseInsensitive) == 0 ||
                   piece.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || piece == QStringLiteral("真")
               ? 1
               : 0;
}

}  // namespace

void rg_VelmoraZiTiLei1::rg_SetFromText(const QString& description)
{
    QStringList pieces = plat::ui::splitFontDescription(description);
    // Exactly seven pieces make the fixed indexes below valid for every input: two pieces gain
    // five empty ones, so the flags become 0, and an eighth is cut.
    pieces.resize(7);
    face = pieces[0];
    size = plat::parseInt32(pieces[1]);
    bold = flagOf(pieces[2]);
    italic = flagOf(pieces[3]);
    underline = flagOf(pieces[4]);
    strikeout = flagOf(pieces[5]);
    angle = plat::parseInt32(pieces[6]);
}

QString rg_VelmoraZiTiLei1::rg_ToText() const
{
    const auto digit = [](qint32 flag) { return rg_BoolToDigitText(flag != 0); };
    return face + QStringLiteral(", ") + QString::number(size) + QStringLiteral(", ") + digit(bold) +
           QStringLiteral(", ") + digit(italic) + QStringLiteral(", ") + digit(underline) + QStringLiteral(", ") +
           digit(strikeout) + QStringLiteral(", ") + QString::number(angle);
}

}  // namespace rg_Velmora_MingLingJi
