#pragma once
// The system code page ("ANSI") and its converter. Derived from the locale as Windows does for
// the CJK languages (zh_TW/zh_HK 950, ja 932, ko 949); every other locale gives 936 (GBK),
// because the program's users' legacy files are GBK.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace plat {

int systemCodePage();
// 0 restores the locale's code page.
void setSystemCodePageForTesting(int codePage);

// The locale's charset is UTF-8 (LC_ALL, else LC_CTYPE, else LANG names a UTF-8 codeset): a file
// of plain ASCII bytes without a mark then reads as UTF-8, not in the system code page.
bool localeCharsetIsUtf8();
// 1 or 0 sets the answer; -1 restores the locale's.
void setLocaleCharsetUtf8ForTesting(int state);
// Whether a locale name ("zh_CN.UTF-8", "C.utf8", "en_US.UTF-8@euro") names the UTF-8 codeset.
bool localeNameIsUtf8(QByteArrayView locale);

// The charset name a converter is built from for a code page ("GBK" for 936, "windows-1252"
// for 1252); empty when no converter is known for it.
QByteArray charsetForCodePage(int codePage);
QByteArray systemCharset();

// Conversions through the system code page. A character the charset lacks becomes "?" and
// *lossy is set; a truncated last character decodes as U+FFFD.
QByteArray toSystemBytes(QStringView text, bool* lossy = nullptr);
QString fromSystemBytes(QByteArrayView bytes);

// Bytes of the system code page decoded straight into UTF-8, appended to out, exactly as
// fromSystemBytes(bytes).toUtf8() gives them, without the UTF-16 text between; units receives
// their UTF-16 length. Done only where every byte is ASCII or one of the single bytes or byte
// pairs that the code page decodes on their own to one character other than U+FFFD (what a
// legacy text is made of); false otherwise, with out as it was, and the caller decodes the
// ordinary way.
bool systemBytesToUtf8Directly(QByteArrayView bytes, QByteArray& out, qsizetype& units);

// The number of bytes toSystemBytes gives for the text of these UTF-8 bytes ("?" for a character
// the code page lacks, U+FFFD for a byte that does not decode), counted without making them. The
// bytes hold whole characters.
qint64 systemEncodedLength(QByteArrayView utf8);

// The same through any charset name. ok is false when no converter knows the name.
QByteArray encodeCharset(QStringView text, const QByteArray& charset, bool* ok, bool* lossy = nullptr);
QString decodeCharset(QByteArrayView bytes, const QByteArray& charset, bool* ok);
bool isKnownCharset(const QByteArray& charset);

}  // namespace plat
