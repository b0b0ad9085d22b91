#pragma once
// Small text commands shared by the windows: sort keys, sorting by length, trimming, URL
// decoding, joining, taking the text between two markers, limited replacing.
#include "util/position_record.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

// A blank: a code unit from 0 to 32, U+00A0 or U+3000.
bool isBlank(QChar c);

// Sum of unit_i / B^(i+1), B = 256 for units below 256, else 65536: orders like the text's
// first units. Empty text gives 0.
double rg_TextSortKey(QStringView text);
// Longest first. With separators, a text's key is the length of its first non-blank piece
// between any of those characters.
void rg_SortTextsByLength(QStringList& texts, const QString& separators = QString());
// Mode 0 trims blanks at both ends, mode 3 removes every blank; other modes change nothing.
void rg_TrimBlanks(QString& text, qint32 mode = 0);
// Decodes %HH escapes as UTF-8 bytes; a "%" without two hex digits after it stays as it is.
void rg_UrlDecode(QString& text);
// The one character (30) that stands for a line break in stored setting values.
QString rg_GetRecordSeparator();
// A text's width in half-width cells, the unit of the width estimates: 1 for an ASCII character,
// 2 for any other (a surrogate pair is one character). That is its length in GBK bytes for
// Chinese and ASCII text, under every locale: the system code page is no measure, Big5 (zh_TW,
// zh_HK) lacks the simplified characters and would count each as one.
qint64 halfWidthCells(QStringView text);
// Estimated pixel height of a text wrapped at a width, counting half-width cells per CR LF line.
// cell holds the character width and line height; without one (or with no width set in it) a
// cell of 6 x 12 pixels is assumed.
qint32 rg_EstimateWrappedTextHeight(const QString& text, qint32 width, const rg_VelmoraWeiZhiLei* cell = nullptr);
// Whole values stay; others give value + 1 truncated towards zero (the ceiling for positive
// values; -2.5 gives -1). 0 gives 1 with zeroGivesOne. Saturates at the int32 range; NaN gives 0.
qint32 rg_CeilToInt(double value, bool zeroGivesOne = false);
// Joins texts. With a separator list, each item draws its separator from the list at random and
// the last one drawn is left in separator. Without separatorAlways an empty item (or an empty
// result so far) gets no separator; prefix and suffix always wrap the item.
QString rg_JoinTexts(const QStringList& texts, QString& separator, bool separatorAlways = false,
                     bool stripExtensions = false, bool trim = false, const QStringList& separatorList = {},
                     const QString& prefix = QString(), const QString& suffix = QString());
// The text between a left and a right marker (ASCII letters compared without case; an empty
// marker stands for the start or end of the source). On success position moves past the right
// marker and the left marker's start is appended to positions when given; on failure position
// becomes -2 and the result is empty. Backwards finds the right marker first, then the last left
// marker that ends at least one character before it and not before position.
QString rg_TextBetween(const QString& source, const QString& left, const QString& right, qint32& position,
                       bool backwards = false, QList<qint32>* positions = nullptr);
// Which marker rg_TextBetween and textBetween look for first.
enum class MarkerSearch { Forward, Backward };
// rg_TextBetween over views, for callers that hold views and 64-bit positions; leftStart receives
// the left marker's start on success. The result views source.
QStringView textBetween(QStringView source, QStringView left, QStringView right, qsizetype& position,
                        MarkerSearch direction = MarkerSearch::Forward, qsizetype* leftStart = nullptr);
// Replaces up to count (negative: all) case-sensitive occurrences of find from start on.
QString rg_ReplaceText(const QString& source, const QString& find, const QString& replacement, qint32 start = 0,
                       qint32 count = -1);
// (low & 0xFFFF) | (high & 0xFFFF) << 16.
qint32 rg_MakeLong(qint32 low, qint32 high);

}  // namespace rg_Velmora_MingLingJi
