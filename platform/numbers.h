#pragma once
// Locale-independent number reading and printing. Qt sets the process locale from the
// environment, so atof, wcstol and printf would follow a user's decimal comma: use these instead.
#include <QString>

namespace plat {

// Reads like C's atof in the "C" locale: leading blanks, sign, digits, point, exponent,
// "inf"/"nan"; stops at the first character that does not fit; 0 when nothing parses.
double parseDouble(QStringView text);

// Reads like a 32-bit wcstol: leading blanks, sign, digits in the base (0 = by prefix);
// partial parse; 0 when nothing parses; saturates at the int32 range.
qint32 parseInt32(QStringView text, int base = 10);
// The same for a 64-bit result.
qint64 parseInt64(QStringView text, int base = 10);

// printf-style "%.{precision}G" (conversion 'G' or 'g'), "%.{precision}f" ('f') or
// "%.{precision}E"/"e", always with "." as the decimal point.
QString formatDouble(double value, char conversion = 'G', int precision = 15);

}  // namespace plat
