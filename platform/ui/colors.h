#pragma once
// Colour values as the controls hold them: 0x00BBGGRR, plus three codes that stand for colours
// chosen at drawing time.
#include <QColor>
#include <QtGlobal>

namespace plat::ui {

// Control colour members.
constexpr qint32 ColorButtonFace = -1;                        // the button-face colour
constexpr qint32 ColorControlDefault = -2;                    // the control's own default
constexpr qint32 ColorParentBackground = qint32(0xFF000000);  // whatever lies under the control

// The button-face colour of the program: a fixed light grey, so every control looks the same on
// every desktop theme and the designs' colour pairs keep their contrast.
constexpr qint32 ButtonFaceColor = 0x00F0F0F0;

constexpr qint32 rgb(int r, int g, int b) { return qint32((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
constexpr int redOf(qint32 c) { return c & 0xFF; }
constexpr int greenOf(qint32 c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(qint32 c) { return (c >> 16) & 0xFF; }

// 0x00BBGGRR <-> QColor (the high byte is ignored; the colour is opaque).
inline QColor toQColor(qint32 c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline qint32 fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }
// 0x00BBGGRR <-> QRgb (0xAARRGGBB, opaque).
inline QRgb toQRgb(qint32 c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
inline qint32 fromQRgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }

// A control colour member resolved to a real colour: -1 the button face, -2 controlDefault,
// 0xFF000000 parentBackground; any other value is a colour (its high byte ignored).
qint32 resolveControlColor(qint32 code, qint32 controlDefault, qint32 parentBackground);

// The colours of the combo box's colour mode and of the colour picker follow another convention:
// -1 is white and 0xFF000000 the button face.
qint32 resolvePickerColor(qint32 code);

}  // namespace plat::ui
