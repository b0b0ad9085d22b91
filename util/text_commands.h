#pragma once
// Text commands the windows share: replace-all that keeps the editor's caret in place, numbers
// without trailing zeros, collecting the texts between markers, first-character codes, cutting a
// two-character prefix, the first line with content, and reading a number out of a text.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

// Replaces every occurrence of find (left to right, never overlapping; A-Z folded with
// ignoreCase) and returns the caret moved by the change in UTF-8 bytes of every occurrence that
// began before it. caret is a UTF-8 byte offset into the text; -1 means none and gives 0.
qint32 rg_ReplaceAllKeepCaret(QString& text, const QString& find, const QString& replacement, bool ignoreCase,
                              qint32 caret);
// The same replacement on a UTF-8 text, without its conversion to UTF-16 and back: for
// well-formed UTF-8 it finds the same occurrences (A-Z folding only touches ASCII bytes, which
// never occur inside a multi-byte character) and moves the caret (a byte offset; -1 gives 0)
// the same way. count 0: nothing was found and text is empty.
struct Utf8Replacement {
    QByteArray text;
    qint64 caret = 0;
    qsizetype count = 0;
};
Utf8Replacement replaceAllUtf8KeepCaret(QByteArrayView text, QByteArrayView find, QByteArrayView replacement,
                                        bool ignoreCase, qint64 caret);
// Fixed notation with 15 decimals, trailing zeros and a trailing point removed: 0.1 -> "0.1".
QString rg_NumberToPlainText(double number);
// Every non-empty text between the left and the right marker, from the position (0 when none is
// given, else updated in place), with the start of each left marker found in positions when given.
// Pumps pending events between pieces.
void rg_CollectTextsBetween(QStringList& result, const QString& source, const QString& left, const QString& right,
                            qint32* position = nullptr, QList<qint32>* positions = nullptr);
// The first UTF-16 unit of the text; 32 for an empty text.
qint32 rg_GetFirstCharCode(const QString& text);
// Removes the first two characters when they equal the prefix, or whatever they are when the
// prefix is empty.
void rg_StripTwoCharPrefix(QString& text, const QString& prefix);
// The first line that still holds something once trimmed of blanks and stripped of HTML tags.
QString rg_GetFirstTextLine(const QString& text);
// The n-th run of digits and points read as a number (1-based); for any other n the sum of all.
double rg_GetNumberInText(const QString& text, qint32 n);

}  // namespace rg_Velmora_MingLingJi
