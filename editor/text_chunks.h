#pragma once
// Large texts read, converted and written in pieces: the file is read twice through a small buffer
// (once to name its encoding, once into the edit box, decoding a legacy charset as it reads), saves
// and counts convert on several threads in pieces cut after line feeds (which no character of
// UTF-8 or of the ANSI code pages spans), and a save encodes from the box's own bytes. No
// whole-file copy is held beside the text.
#include "editor/scintilla_box.h"
#include "platform/files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace rg_Quorin_app {

// Files and texts at least this large go through the pieces.
inline constexpr qsizetype LargeTextBytes = qsizetype(4) * 1024 * 1024;

// The block cut into about `count` pieces, each ending just after a line feed (the last at the
// block's end).
std::vector<QByteArrayView> piecesAtLineFeeds(QByteArrayView bytes, int count);
// Runs work(i) for every piece index, each on its own thread (the first on the caller's).
void forEachPiece(size_t count, const std::function<void(size_t)>& work);
// How many pieces a conversion is cut into: the processors, at most eight.
int pieceCount();

// True when the name is the system code page's ("ANSI" or its table name).
bool isSystemCharsetName(const QString& name);

// The UTF-16 units of the text of well-formed UTF-8 bytes: one per character, two for one outside
// the BMP. Counted per byte, so the bytes may be cut anywhere and the counts of the pieces added.
qsizetype utf16UnitsOfUtf8(QByteArrayView utf8);

// Checks UTF-8 that arrives in pieces: well formed and without a zero byte. The whole characters
// go to the sink in order; a character cut at a piece's end waits for the next piece.
class CleanUtf8 {
public:
    using Sink = std::function<void(QByteArrayView)>;
    // False (from then on) once the bytes are not clean.
    bool feed(QByteArrayView piece, const Sink& sink);
    // Whether all bytes fed were clean and ended with a whole character.
    bool finish() const { return m_clean && m_carryLength == 0; }
    qsizetype units() const { return m_units; }  // UTF-16 code units of the clean characters
    bool ascii() const { return m_ascii; }       // no byte of 0x80 or more so far

private:
    char m_carry[4] = {};
    int m_carryLength = 0;
    bool m_clean = true;
    bool m_ascii = true;
    qsizetype m_units = 0;
};

// Bytes of the system code page decoded into UTF-8 exactly as fromSystemBytes(bytes).toUtf8(),
// one block of about blockBytes (cut after a line feed) at a time, so that no UTF-16 copy of the
// whole is made. units: their UTF-16 length; replaced: a byte did not decode (U+FFFD); inexact:
// the text does not encode back to the same bytes.
struct Utf8Piece {
    QByteArray bytes;
    qsizetype units = 0;
    bool replaced = false;
    bool inexact = false;
};
Utf8Piece systemBytesToUtf8(QByteArrayView bytes, qsizetype blockBytes = qsizetype(1) << 20);
// The same into a piece whose buffer is reused.
void systemBytesToUtf8(QByteArrayView bytes, Utf8Piece& piece, qsizetype blockBytes = qsizetype(1) << 20);

// UTF-8 encoded into the system code page exactly as toSystemBytes(textFromUtf8(utf8)),
// a block cut after a line feed at a time. lossy: a character the code page lacks became "?".
QByteArray utf8ToSystemBytes(QByteArrayView utf8, bool& lossy, qsizetype blockBytes = qsizetype(1) << 20);

// The line breaks seen in text that arrives in pieces.
struct LineBreaksSeen {
    bool crlf = false;
    bool lf = false;
    bool cr = false;
    void feed(QByteArrayView piece);

private:
    bool m_endsWithCr = false;
};

// A large file read into the edit box. Handled only when it is clean UTF-8 or in the system code
// page without a zero byte (as named by detection or by `encoding`); otherwise, and whenever the
// read fails, the box keeps the document it had.
struct LargeTextLoad {
    enum class Outcome { Loaded, NotHandled, Failed };
    Outcome outcome = Outcome::NotHandled;
    plat::ReadStatus read = plat::ReadStatus::Ok;  // why it failed
    QString encoding;                              // "UTF-8" or the system code page's name
    bool mark = false;
    qsizetype units = 0;
    bool undecodable = false;  // bytes that did not decode or that the text does not encode back to
    qint64 bytes = 0;          // the file's bytes whose text went into the box, in the system code page
    LineBreaksSeen breaks;
    quint32 namedAt = 0;  // plat::tickCount() once the encoding was named
};
// working() is called after each piece read (the read is still under way).
LargeTextLoad loadLargeText(rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1* box,
                            const QString& path, const QString& encoding, qint64 maxBytes,
                            const std::function<void()>& working = {});

}  // namespace rg_Quorin_app
