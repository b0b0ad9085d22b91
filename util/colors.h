#pragma once
// Colour conversions for the colour picker. A colour is 0x00BBGGRR (red in the low byte);
// hue, saturation and lightness use the 0-240 scale of the classic colour dialog.
#include <QList>
#include <QString>

namespace rg_Velmora_MingLingJi {

// {hue, saturation, lightness}, each 0..240 (hue below 240); red 0x0000FF -> {0, 240, 120}.
QList<qint32> rg_ColorToHsl(qint32 color);
// The inverse; a hue outside 0..below 240 gives the grey of the lightness.
qint32 rg_HslToColor(double hue, double saturation, double lightness);
// "#RRGGBB" in upper case; empty for the colour -1.
QString rg_ColorToHexText(qint32 color);
// Reads what follows the first "#", else the last six characters, as pairs of hex digits:
// red, green, blue, then the top byte. A character that is no hex digit reads as 15 in a high
// half and makes a low half's byte FF.
qint32 rg_HexTextToColor(const QString& text);

}  // namespace rg_Velmora_MingLingJi
