#pragma once
// Turning a font description text ("微软雅黑, 11, 0, 0, 0, 0, 0": face, size in points, bold,
// italic, underline, strikeout, escapement angle in tenths of a degree) into a font. Windows
// face names have no fonts here: every font carries the installed CJK face as its fallback, so
// "微软雅黑" and "宋体" render Chinese text.
#include <QFont>
#include <QString>
#include <QStringList>

namespace plat::ui {

// The CJK face that stands in for the Windows faces.
QString cjkFallbackFamily();

// The program's default GUI font: the application font at its pixel size, with the CJK fallback.
QFont defaultGuiFont();

// The pieces of a description: split at ",", blanks (U+0000..U+0020 and U+3000) removed around
// each piece, empty pieces kept, except that a text ending in "," has no piece after its last
// comma and an empty text has no pieces.
QStringList splitFontDescription(const QString& description);
bool isFontBlank(QChar c);

struct AppliedFont {
    QFont font;
    int escapement = 0;  // 0..3599 tenths of a degree
};

// The default GUI font changed by the pieces the description has: a non-empty face (its first
// 31 characters); a size p giving truncate(|p| x dpi / 72 + 0.5) pixels when that is above 0,
// dpi being 96 x the scale factor; bold, italic, underline, strikeout when their piece is exactly
// "1" (a present piece that is not "1" switches the attribute off); a non-empty angle reduced to
// 0..3599.
AppliedFont applyFontDescription(const QString& description);
inline QFont fontFromDescription(const QString& description) { return applyFontDescription(description).font; }

}  // namespace plat::ui
