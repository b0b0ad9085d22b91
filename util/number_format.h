#pragma once
// Numbers as the windows show them: sizes in units of 1024, durations, large counts in 万 and 亿,
// two-digit and zero-padded date parts. Pure functions, safe on any thread.
#include <QString>

namespace rg_Velmora_MingLingJi {

// "1" for true, "0" for false.
QString rg_BoolToDigitText(bool value);
// 1023 -> "1023 B", 1536 -> "1.5 KB", 1234567 -> "1.18 MB". The unit is chosen before rounding,
// so 1048575 gives "1024 KB".
QString rg_FormatByteSize(qint64 bytes);
// 999 -> "999 毫秒", 1500 -> "1.5 秒", then 分, 小时, 天, 月 (30 days), 年 (360 days).
QString rg_FormatDuration(qint64 milliseconds);
// Below 10000 as is; then "1.23 万" up to below 10000 万; then "1234.57 亿".
QString rg_FormatLargeCount(qint64 count);
// "x" for negative values, "07" for 7, plain digits from 10 on.
QString rg_TwoDigitText(qint32 value);
// The value's digits with zeros in front up to the width: (5, 3) -> "005". A negative value
// keeps its sign in front of the zeros and counts it in the width: (-5, 3) -> "-05".
QString rg_PadNumber(qint32 value, qint32 width);

// A double as "%.15G", with values from -0.000001 to 0.000001 as "0".
QString numberText(double value);
// Rounds to two decimals, halves away from zero; tiny values stay as they are.
double roundTwoDecimals(double value);

}  // namespace rg_Velmora_MingLingJi
