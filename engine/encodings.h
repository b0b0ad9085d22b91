#pragma once
// Text encodings of the files the program reads and writes: naming the encoding of a byte block,
// decoding bytes or a whole file into text, encoding text into a named charset and writing it.
//
// Encoding names compare without regard to ASCII letter case:
//   "UTF-8" (also "UTF8"), "UTF-16"/"UTF-16LE", "UTF-16BE" - converted here;
//   "ANSI" - the default charset when one is given, else the system charset;
//   the system charset - the code-page table's name of the system code page ("GBK" for 936),
//     converted through that code page's real charset;
//   any other name - Qt's converter of that name (ICU underneath). A name that no converter
//     knows is a reported failure, never an empty text.
#include "platform/files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace rg_Velmora_MingLingJi {

// Files larger than this are not read for their text (they are reported as too large).
inline constexpr qint64 kMaxTextFileBytes = qint64(256) * 1024 * 1024;

// What became of a decode or a read. The text is empty whenever ok() is false.
struct TextStatus {
    plat::ReadStatus read = plat::ReadStatus::Ok;  // Ok too when no file was involved
    bool knownCharset = true;                      // false: no converter knows the encoding name
    bool cutAtZero = false;  // the bytes held a zero character: the text ends there, the rest is not in it
    bool ok() const { return read == plat::ReadStatus::Ok && knownCharset; }
    // Not ok, and not because the file was gone before it was opened: it counts as unreadable.
    bool unreadable() const { return !ok() && read != plat::ReadStatus::Missing; }
};

// True when the block looks like UTF-8: it holds a byte of 0x80 or more and fewer stray bytes
// than two- and three-byte sequences (four-byte sequences count as four stray bytes).
bool rg_IsPlausibleUtf8(QByteArrayView bytes);

// The byte order mark of "UTF-8", "UTF-16", "UTF-16LE" or "UTF-16BE"; empty for other names or
// when not wanted.
QByteArray rg_GetEncodingBom(const QString& encoding, bool wanted);

// The upper-cased charset name of a code page in the code-page table ("GBK" for 936), or empty.
QString rg_GetCodePageName(qint32 codePage);

// True when the text equals one of the list's items (split at the separator, trimmed, empty items
// dropped). Letter case counts.
bool rg_IsTextInList(const QString& text, const QString& list, const QString& separator);

// The charset named by the first <meta> tag that names one ("gb2312"), as written; or empty.
QString rg_GetHtmlMetaCharset(const QString& html);

// Names the encoding of a block: by its byte order mark or zero bytes; else UTF-8 when it looks so;
// else the default charset when one is given; else UTF-8 for plain ASCII bytes under a UTF-8 locale
// (plat::localeCharsetIsUtf8); else the system charset. markLength is set (3 or 2) only when the
// block starts with a byte order mark: callers set it to 0 first.
QString rg_DetectEncoding(QByteArrayView bytes, bool readHtmlMeta, qint32& markLength,
                          const QString& defaultCharset = {});

// The bytes before the first zero byte: the text of UTF-8 and of the system charset ends there.
// cut: there was a zero byte.
QByteArrayView untilZeroByte(QByteArrayView bytes, bool* cut = nullptr);

// The encodings rg_DetectEncoding names from a block's first three bytes alone, whatever follows:
// a byte order mark, or a zero among the first two bytes. Undecided: the rest of the block decides
// as rg_DetectEncoding says. markLength as for rg_DetectEncoding.
enum class HeadEncoding { Undecided, Utf8, Utf16, Utf16Be };
HeadEncoding encodingFromHead(QByteArrayView bytes, qint32& markLength);

// Sequences of strictly valid UTF-8, counted by their length in bytes.
struct Utf8Sequences {
    qint64 plain = 0, two = 0, three = 0, four = 0;
    qint64 bytes() const { return plain + 2 * two + 3 * three + 4 * four; }
    // The UTF-16 units they decode to.
    qint64 units() const { return plain + two + three + 2 * four; }
};

// rg_DetectEncoding (no HTML meta tag read) over bytes that arrive in pieces, as a large file is
// read: feed every piece in order, then ask once.
class PiecewiseEncodingDetector {
public:
    PiecewiseEncodingDetector();
    ~PiecewiseEncodingDetector();
    void feed(QByteArrayView piece);
    // Instead of feeding them, the first bytes of the file (head: at least their first three) when
    // they are strictly valid UTF-8 and their sequences were counted; only before any feed().
    void feedValidUtf8(QByteArrayView head, const Utf8Sequences& sequences);
    QString detect(qint32& markLength, const QString& defaultCharset = {});

private:
    struct Counter;
    std::unique_ptr<Counter> m_counter;
    QByteArray m_head;
    qsizetype m_size = 0;
};

// The converters of rg_ConvertEncoding; each replaces the block's content. "Ansi" is the system
// code page. Decoding stops at the first zero byte, encoding at the first zero unit.
void rg_SwapUtf16ByteOrder(QByteArray& block);
void rg_AnsiToUtf16(QByteArray& block);
void rg_Utf16ToAnsi(QByteArray& block, bool* lossy = nullptr);
void rg_Utf16ToUtf8(QByteArray& block);
void rg_Utf8ToUtf16(QByteArray& block);

// UTF-8 (the edit box's bytes) as text. Unlike QString::fromUtf8 it keeps a leading EF BB BF as
// U+FEFF: that is text, not a mark. A sequence that does not decode becomes U+FFFD.
QString textFromUtf8(QByteArrayView bytes);

// Converts the block from the source to the target encoding after dropping its first dropLeading
// bytes. "ANSI" and "UTF8" are resolved and written back into source and target. Returns false,
// leaving the block as it was, when no converter knows one of the names. lossy: a character the
// target lacks became "?".
bool rg_ConvertEncoding(QByteArray& block, QString& source, QString& target, qint32 dropLeading,
                        const QString& defaultCharset = {}, bool* lossy = nullptr);

// True when the text, encoded in the encoding as rg_ConvertEncoding encodes it, gives exactly the
// bytes (without "?" for a missing character). A legacy charset that decodes two byte sequences to
// one character does not: text read from such bytes would not save back to them.
bool encodesBackTo(QStringView text, const QString& encoding, QByteArrayView bytes);

// Decodes the block, or the file at path when the path is not empty (at most maxBytes), into
// UTF-16LE units in the block. An empty encoding is detected and written back, otherwise "ANSI"
// and "UTF8" are resolved in it. hasMark: the bytes started with the encoding's byte order mark,
// which is not part of the text. rawBytes receives the file's bytes. A default charset of
// "系统默认" or "默认" means the system charset. On failure the block is empty and status says why.
void rg_DecodeTextBytes(QByteArray& block, const QString& path, QString& encoding, bool& hasMark,
                        QByteArray* rawBytes = nullptr, const QString& defaultCharset = {},
                        TextStatus* status = nullptr, qint64 maxBytes = kMaxTextFileBytes);

// The text of a file, as rg_DecodeTextBytes decodes it. A file that cannot be read, or is larger
// than kMaxTextFileBytes, gives an empty text and says so in status: callers that must tell an
// empty file from an unreadable one pass it.
QString rg_ReadText(const plat::FileRef& file, QString& encoding, bool& hasMark, const QString& defaultCharset = {},
                    TextStatus* status = nullptr);

// Files above this size are read by rg_ReadText in two streaming passes; up to it they are read
// whole and decoded by decodeDocumentText.
inline constexpr qint64 kTextStreamAboveBytes = qint64(2) * 1024 * 1024;

// The text of a file as rg_ReadText(path, encoding, hasMark) gives it, handed to `piece` a part at a
// time (each part valid until the next call; the parts joined are the text), so that a large text
// is never held whole. True for a file whose text is UTF-8 or the system charset (read in two
// streaming passes, as rg_ReadText reads files above kTextStreamAboveBytes); status says whether
// the read succeeded (parts handed over before a failure do not count). False, with nothing handed
// over, for any other charset: the caller reads such a file whole.
bool readTextInPieces(const plat::FileRef& file, TextStatus& status, const std::function<void(QStringView)>& piece);

// The text of a file's bytes, exactly as rg_ReadText gives it for a file of at most
// kTextStreamAboveBytes with those bytes (detection when the encoding is empty, mark, cut at the
// first zero character). status.read is always Ok here.
QString decodeDocumentText(QByteArrayView bytes, QString& encoding, bool& hasMark, const QString& defaultCharset = {},
                           TextStatus* status = nullptr);

// Encodes the text (the whole text, zero characters included) into the encoding (resolved in
// place: an empty name takes defaultCharset, "ANSI" the system charset) and puts its byte order mark
// in front when writeMark is set and the encoding has one. False when the encoding is unknown.
// lossy: characters the charset lacks became "?".
bool encodeTextForFile(const QString& text, QString& encoding, bool writeMark, QByteArray& bytes,
                       const QString& defaultCharset = {}, bool* lossy = nullptr);
// Encodes the text as encodeTextForFile does and writes the file the user named as a document
// (platform/document_write.h writeDocument); missing parent folders are created. Returns false and
// leaves an existing file untouched when the encoding is unknown or the write fails.
bool rg_WriteTextInEncoding(const QString& text, const plat::UserPath& path, QString& encoding, bool writeMark,
                            const QString& defaultCharset = {}, bool* lossy = nullptr);
// The same for one of the program's own files holding the user's text (the editor's preview):
// written to a temporary file and renamed over the target (writeFileSafely), readable by the owner
// only.
bool rg_WriteTextInEncoding(const QString& text, const plat::OwnPath& path, QString& encoding, bool writeMark);

namespace detail {
// rg_IsPlausibleUtf8 with the bytes fed in pieces, as large files are read (for tests).
bool plausibleUtf8InPieces(QByteArrayView bytes, qsizetype pieceSize);
// The streaming decode of large files with the bytes cut at the given ascending offsets (for
// tests). Only "UTF-8" and the system charset stream; other names give an empty text.
QString decodeInPieces(QByteArrayView bytes, const QString& encoding, const QList<qsizetype>& cuts);
}  // namespace detail

}  // namespace rg_Velmora_MingLingJi
