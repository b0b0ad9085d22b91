/*
 * Runs the text encoding functions over small byte blocks, random blocks and real files, and
 * compares text, resolved encoding name, byte order mark and status with expected values. Many
 * tests come in pairs: a data method fills a table of rows, and the method of the same name
 * without the suffix runs once for each row. The name, the mark and often the block itself are
 * passed in and changed by the call, so a test that calls twice sets up fresh variables or resets
 * them. Detection also depends on a process-wide system code page and locale setting, which is
 * fixed at the start and put back by the tests that change it.
 */
#include "engine/encodings.h"

#include "config/code_page_table.h"
#include "platform/codepage.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>

using namespace rg_Velmora_MingLingJi;

namespace {

// Characters that are not hex digits are skipped by fromHex, not reported, so a typing slip in a
// literal gives shorter or shifted bytes instead of an error.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The plausibility rules walked literally, byte by byte: the reference for the fast test.
bool referencePlausible(const QByteArray& b)
{
    // Bytes are read unsigned: where char is signed, a byte such as 0xE4 would be negative, and
    // the test against 0x80 below would take it for ASCII.
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    // Three counters, not one verdict, because the answer weighs sequences against strays. A
    // sequence counts once whatever its length, while strays count byte by byte.
    qsizetype plain = 0, valid = 0, invalid = 0, i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++plain;
            i += 1;
        } else if (i + 1 < n && (p[i] & 0xE0) == 0xC0 && (p[i + 1] & 0xC0) == 0x80) {
            // Only the bit patterns of lead and trail byte were checked, so the overlong pair C0
            // 80 lands here as well. Strict UTF-8 would refuse it.
            ++valid;
            i += 2;
        } else if (i + 2 < n && (p[i] & 0xF0) == 0xE0 && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            ++valid;
            i += 3;
        } else {
            // Only one byte is passed over, so that a sequence starting at the very next byte is
            // still found. A four-byte character such as F0 9F 98 80 comes through here four
            // times, as no branch knows its lead byte and the other three are lone trail bytes.
            ++invalid;
            i += 1;
        }
    }
    // When all bytes are ASCII, plain equals n and the answer is no; the empty block gives 0 == 0
    // and is refused by the same test. The second comparison is strict, so a tie, such as one
    // sequence and one stray, is also a no.
    return plain != n && invalid < valid;
}

// Decodes a block held in memory and returns it as a string. The encoding is read as a request (a
// name, or empty for detection) and holds the resolved name afterwards.
QString decodeBlock(const QByteArray& bytes, QString& encoding, bool& mark, const QString& def = {},
                    TextStatus* status = nullptr)
{
    // The decoder replaces the block with its result, so it works on a copy and the caller can use
    // the same input bytes again.
    QByteArray block = bytes;
    // The empty path makes the decoder take its input from the block; given a path, as in
    // largeFiles, it reads the file instead.
    rg_DecodeTextBytes(block, {}, encoding, mark, nullptr, def, status);
    // The block now holds UTF-16 in two-byte units, so half its byte count is the length in
    // characters. The QString constructor copies them, which matters because the block dies with
    // this function.
    return QString(reinterpret_cast<const QChar*>(block.constData()), block.size() / 2);
}

}  // namespace

// The tests share no members. What they share is the global code page and locale setting, so a
// test that changes either must put back code page 936 and a locale that is not UTF-8, the state
// that later tests count on.
class TestEncodings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. Without the fixed values, the expected GBK in
    // many rows would depend on the machine the tests run on.
    void initTestCase()
    {
        plat::setSystemCodePageForTesting(936);
        plat::setLocaleCharsetUtf8ForTesting(0);
    }
    void cleanupTestCase()
    {
        // The code page goes to 0, but the locale goes to -1, since 0 is already the value the
        // tests use for a locale that is not UTF-8.
        plat::setSystemCodePageForTesting(0);
        plat::setLocaleCharsetUtf8ForTesting(-1);
    }

    // The expected answers follow from counting sequences and strays by hand. Several rows sit
    // right at the tie, where a wrong comparison would show.
    void plausibleUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("ascii") << QByteArray("plain text, no marks") << false;
        // One sequence against one stray: 1 < 1 fails, so the block is refused. The next row adds
        // a second sequence and passes with 1 < 2.
        QTest::newRow("one sequence, one stray") << hex("E4BDA0FF") << false;
        QTest::newRow("two sequences, one stray") << hex("E4BDA0E5A5BDFF") << true;
        // All four bytes are strays: C4 is followed by E3, which is no trail byte, E3 has only one
        // trail byte after it, BA is a lone trail byte, and C3 stands at the end.
        QTest::newRow("GBK") << hex("C4E3BAC3") << false;
        // The cut sequence gives two strays, E4 because its third byte is not there and BD as a
        // lone trail byte, so the count is two against one.
        QTest::newRow("cut sequence at the end") << hex("E4BDA0E4BD") << false;
        // Four strays against four sequences is a tie and refused; the following row has a fifth
        // sequence and is accepted.
        QTest::newRow("four-byte counts as four strays") << hex("F09F9880E4BDA0E4BDA0E4BDA0E4BDA0") << false;
        QTest::newRow("four-byte outnumbered") << hex("F09F9880E4BDA0E4BDA0E4BDA0E4BDA0E4BDA0") << true;
        // This row and the next hold bytes that strict UTF-8 rejects but the rules count as valid.
        // An answer resting on a strict check alone would get both wrong.
        QTest::newRow("overlong pair counts as valid") << hex("C080") << true;
        QTest::newRow("encoded surrogate counts as valid") << hex("EDA080") << true;
        // The one sequence comes after 5000 ASCII bytes, so a test that judged by the beginning of
        // the block would answer no.
        QTest::newRow("long ascii then one sequence") << QByteArray(5000, 'a') + hex("E4BDA0") << true;
        QTest::newRow("long GBK") << hex("C4E3BAC30D0A").repeated(20000) << false;
        // 10000 sequences against 9999 strays passes by one. The next row has one stray more and
        // is refused, so the answer is open until the last byte in both.
        QTest::newRow("long UTF-8, strays at the end")
            << hex("E4BDA0").repeated(10000) + QByteArray(9999, '\xFF') << true;
        QTest::newRow("long UTF-8, more strays at the end")
            << hex("E4BDA0").repeated(10000) + QByteArray(10000, '\xFF') << false;
    }
    void plausibleUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plausible);
        // The reference is checked against the table first. If this line fails, the row or the
        // reference is wrong; if only the next one fails, it is the fast test.
        QCOMPARE(referencePlausible(bytes), plausible);
        QCOMPARE(rg_IsPlausibleUtf8(bytes), plausible);
    }

    // The fast test takes shortcuts (strict UTF-8, early answers): it must agree with the rules on
    // every block, valid UTF-8 or not.
    void plausibleUtf8AgreesWithTheRules()
    {
        // A fixed seed gives the same blocks on each run, so a disagreement can be reproduced.
        QRandomGenerator rng(12345);
        // Pieces also combine across their seams: E4BD followed by 80 makes the valid sequence E4
        // BD 80, though each of the two alone is made of strays.
        const QByteArray pieces[] = {hex("41"),       hex("0A"),     hex("E4BDA0"), hex("C3A9"),
                                     hex("F09F9880"), hex("C4E3"),   hex("FF"),     hex("80"),
                                     hex("E4BD"),     hex("EDA080"), hex("C080"),   QByteArray(20, 'x')};
        for (int round = 0; round < 3000; ++round) {
            QByteArray b;
            // The upper bound is exclusive: the first 2500 rounds join 1 to 39 pieces, and the
            // last 500 join up to 2999.
            const int count = rng.bounded(1, round < 2500 ? 40 : 3000);
            const int bias = rng.bounded(3);  // mostly UTF-8, mostly stray bytes, or anything
            for (int k = 0; k < count; ++k) {
                int pick = rng.bounded(int(std::size(pieces)));
                // With bias 0, eight picks in ten are forced to E4BDA0; with bias 1, six in ten
                // are forced to C4E3. The others stay as drawn, so the blocks lean one way without
                // being uniform, and bias 2 leaves the draw alone.
                if (bias == 0 && rng.bounded(10) < 8)
                    pick = 2;
                else if (bias == 1 && rng.bounded(10) < 6)
                    pick = 5;
                b += pieces[pick];
            }
            const bool expected = referencePlausible(b);
            // The block is printed in hex, so it can be copied into a row of the table above.
            if (rg_IsPlausibleUtf8(b) != expected)
                QFAIL(qPrintable("disagreement on " + b.toHex()));
            // Piece sizes are 1 to 7 bytes, or in about one round of four 97 to 679 bytes. At
            // sizes 1 and 2 a three-byte sequence is split wherever it starts, so what is carried
            // from piece to piece gets tested.
            const qsizetype piece = rng.bounded(1, 8) * (rng.bounded(4) == 0 ? 97 : 1);
            if (detail::plausibleUtf8InPieces(b, piece) != expected)
                QFAIL(qPrintable(QString("disagreement in pieces of %1 on ").arg(piece) + b.toHex()));
        }
    }

    // The rows show the order of the evidence: a mark first, then zero bytes that betray UTF-16,
    // then plausible UTF-8, then the given default, and last the locale or the system charset.
    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("defaultCharset");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("markLength");
        QTest::addColumn<bool>("utf8Locale");
        QTest::newRow("UTF-8 mark") << hex("EFBBBF61") << ""
                                    << "UTF-8" << 3 << false;
        // The plain name UTF-16 stands for the low byte first, here 41 00 for A. The other order
        // has its own name, UTF-16BE.
        QTest::newRow("UTF-16 mark") << hex("FFFE4100") << ""
                                     << "UTF-16" << 2 << false;
        QTest::newRow("UTF-16BE mark") << hex("FEFF0041") << ""
                                       << "UTF-16BE" << 2 << false;
        // The length is passed because the literal holds zeros, at which the constructor taking
        // only a pointer would stop. A zero in the second byte means low byte first, and in the
        // first byte, as in the next row, high byte first.
        QTest::newRow("zero second byte") << QByteArray("A\0B\0", 4) << ""
                                          << "UTF-16" << 0 << false;
        QTest::newRow("zero first byte") << QByteArray("\0A\0B", 4) << ""
                                         << "UTF-16BE" << 0 << false;
        // A single zero byte is no pair, so it is no evidence for UTF-16 and the system charset is
        // named.
        QTest::newRow("one byte") << QByteArray("\0", 1) << ""
                                  << "GBK" << 0 << false;
        QTest::newRow("empty") << QByteArray() << ""
                               << "GBK" << 0 << false;
        QTest::newRow("empty with default") << QByteArray() << "big5"
                                            << "big5" << 0 << false;
        QTest::newRow("ascii") << QByteArray("abc") << ""
                               << "GBK" << 0 << false;
        // The default is only a fallback: these bytes are plausible UTF-8, which wins over big5.
        QTest::newRow("UTF-8") << hex("E4BDA0E5A5BD") << "big5"
                               << "UTF-8" << 0 << false;
        QTest::newRow("GBK") << hex("C4E3BAC3") << ""
                             << "GBK" << 0 << false;
        // Under a UTF-8 locale plain ASCII is UTF-8; other bytes read as before.
        QTest::newRow("ascii, UTF-8 locale") << QByteArray("abc\r\n") << ""
                                             << "UTF-8" << 0 << true;
        QTest::newRow("empty, UTF-8 locale") << QByteArray() << ""
                                             << "UTF-8" << 0 << true;
        // A default given by the caller wins over the locale, so ASCII is named big5 even here.
        QTest::newRow("ascii with default, UTF-8 locale") << QByteArray("abc") << "big5"
                                                          << "big5" << 0 << true;
        // The bytes after the letter a are not plausible UTF-8, so the locale has no say and the
        // block is named GBK.
        QTest::newRow("GBK, UTF-8 locale") << hex("61C4E3BAC3") << ""
                                           << "GBK" << 0 << true;
        QTest::newRow("UTF-16 by zeros, UTF-8 locale") << QByteArray("A\0B\0", 4) << ""
                                                       << "UTF-16" << 0 << true;
    }
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, defaultCharset);
        QFETCH(QString, encoding);
        QFETCH(int, markLength);
        QFETCH(bool, utf8Locale);
        plat::setLocaleCharsetUtf8ForTesting(utf8Locale ? 1 : 0);
        // A failing QCOMPARE returns from the method at once, so the setting is put back by a
        // guard and not by a last line that might not be reached.
        const auto restore = qScopeGuard([] { plat::setLocaleCharsetUtf8ForTesting(0); });
        qint32 mark = 0;
        QCOMPARE(rg_DetectEncoding(bytes, false, mark, defaultCharset), encoding);
        // The mark length is in bytes: 3 for UTF-8, 2 for either UTF-16 order, 0 without a mark.
        QCOMPARE(mark, markLength);
        // The same over pieces, as a large file is read.
        for (const qsizetype size : {1, 2, 5}) {
            PiecewiseEncodingDetector detector;
            // The last piece may be shorter, hence the minimum. An empty block feeds nothing at
            // all, and the detector must still give a name.
            for (qsizetype i = 0; i < bytes.size(); i += size)
                detector.feed(QByteArrayView(bytes).sliced(i, std::min(size, bytes.size() - i)));
            qint32 pieceMark = 0;
            QCOMPARE(detector.detect(pieceMark, defaultCharset), encoding);
            QCOMPARE(pieceMark, markLength);
        }
    }

    // Files are named as blocks are, read whole or streamed.
    void plainAsciiFilesFollowTheLocale()
    {
        testsupport::TempHome home;
        const QString small = home.file("small.txt");
        const QString large = home.file("large.txt");
        QVERIFY(testsupport::writeRaw(small, "int main(void) { return 0; }\n"));
        // Four bytes repeated 1024 * 1024 times make 4 MiB, well over the size that largeFiles
        // uses to reach the streaming read.
        QVERIFY(testsupport::writeRaw(large, QByteArray("abc\n").repeated(1024 * 1024)));
        const auto restore = qScopeGuard([] { plat::setLocaleCharsetUtf8ForTesting(0); });
        for (const bool utf8Locale : {false, true}) {
            plat::setLocaleCharsetUtf8ForTesting(utf8Locale ? 1 : 0);
            for (const QString& path : {small, large}) {
                QString encoding;
                // The mark starts as true, so the check for false below passes only if the read
                // has set it.
                bool mark = true;
                TextStatus status;
                const QString text = rg_ReadText(path, encoding, mark, {}, &status);
                QVERIFY(status.ok());
                QVERIFY(text.startsWith(path == small ? QStringLiteral("int main") : QStringLiteral("abc\n")));
                QCOMPARE(encoding, utf8Locale ? QStringLiteral("UTF-8") : QStringLiteral("GBK"));
                QVERIFY(!mark);
            }
        }
    }

    void systemCharsetFollowsTheCodePage()
    {
        // With code page 950 the system charset is BIG5, both as the fallback of detection and as
        // the meaning of the name ANSI.
        plat::setSystemCodePageForTesting(950);
        qint32 mark = 0;
        QCOMPARE(rg_DetectEncoding("abc", false, mark), QStringLiteral("BIG5"));
        // ANSI is a request, not a result: the decoder replaces it with the name of the charset it
        // used, as the last comparison checks.
        QString encoding = "ANSI";
        bool hasMark = false;
        QCOMPARE(decodeBlock(hex("A4A4"), encoding, hasMark), QStringLiteral("中"));
        QCOMPARE(encoding, QStringLiteral("BIG5"));
        plat::setSystemCodePageForTesting(936);
    }

    void codePageTable()
    {
        // The table is one string in which a line break stands before the first entry and after
        // the last. Each entry can thus be found by its number framed by a line break and a comma.
        QVERIFY(rg_CodePageTable.startsWith(u"\r\n708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"));
        QVERIFY(rg_CodePageTable.endsWith(u"\r\n65001,utf-8,Unicode (UTF-8) \r\n"));
        // Breaks stand at both ends, so 32 of them enclose 31 lines. The number has to change when
        // an entry is added or removed.
        QCOMPARE(rg_CodePageTable.count(u"\r\n"), 32);
        QCOMPARE(rg_GetCodePageName(936), QStringLiteral("GBK"));
        QCOMPARE(rg_GetCodePageName(950), QStringLiteral("BIG5"));
        QCOMPARE(rg_GetCodePageName(949), QStringLiteral("KS_C_5601-1987"));
        QCOMPARE(rg_GetCodePageName(708), QStringLiteral("ASMO-708"));
        // The table spells this name in lower case, but the lookup gives it in upper case, so
        // callers can compare with the one spelling UTF-8.
        QCOMPARE(rg_GetCodePageName(65001), QStringLiteral("UTF-8"));
        QCOMPARE(rg_GetCodePageName(93), QString());  // no partial match of 936
        // A number without an entry gives an empty name, not a fallback charset.
        QCOMPARE(rg_GetCodePageName(0), QString());
    }

    void textInList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("found");
        QTest::newRow("item") << "UTF-8"
                              << "GBK|UTF-8|UTF-16" << true;
        // Blanks around a list item do not count, but letter case does, as the next row shows.
        QTest::newRow("trimmed item") << "UTF-8"
                                      << "GBK| UTF-8 |UTF-16" << true;
        QTest::newRow("case counts") << "utf-8"
                                     << "GBK|UTF-8" << false;
        QTest::newRow("part of an item") << "UTF"
                                         << "GBK|UTF-8" << false;
        // An empty text is not found even though the list has empty items, so an unset name never
        // counts as a member.
        QTest::newRow("empty text, empty items") << ""
                                                 << "|GBK||" << false;
    }
    void textInList()
    {
        QFETCH(QString, text);
        QFETCH(QString, list);
        QFETCH(bool, found);
        QCOMPARE(rg_IsTextInList(text, list, "|"), found);
    }

    // The charset is returned as the page spells it, with no change of case. An empty result means
    // that none was found.
    void htmlMetaCharset_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("charset");
        // The name stands inside the quoted content value, so there is no quote before it and the
        // closing quote of the attribute ends it.
        QTest::newRow("http-equiv") << R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)"
                                    << "gb2312";
        QTest::newRow("quoted") << R"(<META CHARSET="UTF-8">)"
                                << "UTF-8";
        QTest::newRow("apostrophes") << "<meta charset='big5'>"
                                     << "big5";
        // The search does not give up at a meta tag without a charset but goes on to the next one.
        QTest::newRow("first meta has none") << R"(<meta name="a" content="b"><p><meta charset="gbk">)"
                                             << "gbk";
        // Here no quote ends the name, and the expected result is empty; compare the first row,
        // where the closing quote of the attribute does.
        QTest::newRow("unquoted at the end") << "<meta charset=utf-8>"
                                             << "";
        // The word charset counts only inside a meta tag. The next row adds that the tag must also
        // be closed by an angle bracket.
        QTest::newRow("no meta") << "<html><body>charset=\"x\"</body></html>"
                                 << "";
        QTest::newRow("unclosed meta") << "<meta charset=\"gbk\""
                                       << "";
    }
    void htmlMetaCharset()
    {
        QFETCH(QString, html);
        QFETCH(QString, charset);
        QCOMPARE(rg_GetHtmlMetaCharset(html), charset);
    }

    void detectFromHtmlMeta()
    {
        const QByteArray head = R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)";
        qint32 mark = 0;
        // The page claims gb2312, but its bytes are plausible UTF-8, and the bytes win. Two lines
        // below, a big5 claim over the same bytes is believed, so the override does not apply to
        // just any charset.
        QCOMPARE(rg_DetectEncoding(head + hex("E4BDA0"), true, mark), QStringLiteral("UTF-8"));
        QCOMPARE(rg_DetectEncoding(head + hex("C4E3BAC3"), true, mark), QStringLiteral("gb2312"));
        QCOMPARE(rg_DetectEncoding("<meta charset=\"big5\">" + hex("E4BDA0"), true, mark), QStringLiteral("big5"));
        // With the HTML flag off the meta tag is not consulted, and the name comes from the bytes
        // alone.
        QCOMPARE(rg_DetectEncoding(head + hex("E4BDA0"), false, mark), QStringLiteral("UTF-8"));
        QCOMPARE(mark, 0);
    }

    // The given name is empty for detection. The expected encoding is the name after the call,
    // which shows when a name is kept as spelled and when it is replaced.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("defaultCharset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("hasMark");
        QTest::addColumn<bool>("cut");
        QTest::newRow("UTF-8 mark detected") << hex("EFBBBF61") << ""
                                             << ""
                                             << "a"
                                             << "UTF-8" << true << false;
        // The given spelling in lower case is kept, and the mark is still recognized and taken out
        // of the text.
        QTest::newRow("UTF-8 mark named") << hex("EFBBBF61") << "utf-8"
                                          << ""
                                          << "a"
                                          << "utf-8" << true << false;
        // The name without a hyphen is different: it is changed to UTF-8, but the mark stays in
        // the text as U+FEFF and is not reported as a mark.
        QTest::newRow("UTF8 keeps the mark") << hex("EFBBBF61") << "UTF8"
                                             << "" << QStringLiteral(u"\uFEFFa") << "UTF-8" << false << false;
        QTest::newRow("UTF-16BE mark named") << hex("FEFF00410042") << "UTF-16BE"
                                             << ""
                                             << "AB"
                                             << "UTF-16BE" << true << false;
        QTest::newRow("UTF-16BE without mark") << QByteArray("\0A\0B", 4) << ""
                                               << ""
                                               << "AB"
                                               << "UTF-16BE" << false << false;
        QTest::newRow("UTF-16 without mark") << QByteArray("A\0B\0", 4) << ""
                                             << ""
                                             << "AB"
                                             << "UTF-16" << false << false;
        QTest::newRow("GBK") << hex("C4E3BAC3") << ""
                             << ""
                             << "你好"
                             << "GBK" << false << false;
        // The single byte 80 is the euro sign in code page 936, though as a rule a byte with the
        // high bit set starts a two-byte character there.
        QTest::newRow("GBK euro") << hex("80") << "GBK"
                                  << ""
                                  << "€"
                                  << "GBK" << false << false;
        // ANSI means the default charset when one is given, and the resolved name is big5, not the
        // GBK of the system.
        QTest::newRow("ANSI as default big5") << hex("A4A4") << "ANSI"
                                              << "big5"
                                              << "中"
                                              << "big5" << false << false;
        QTest::newRow("default big5 detected") << hex("A4A4") << ""
                                               << "big5"
                                               << "中"
                                               << "big5" << false << false;
        // This default is itself a word for the system charset, so it resolves to GBK and is not
        // looked up as a charset name.
        QTest::newRow("system default") << hex("C4E3") << "ANSI"
                                        << "系统默认"
                                        << "你"
                                        << "GBK" << false << false;
        QTest::newRow("empty") << QByteArray() << ""
                               << ""
                               << ""
                               << "GBK" << false << false;
        // The text ends at the first zero and the cut is reported. The read still counts as good,
        // since decode checks that the status is ok for this row too.
        QTest::newRow("zero ends GBK") << QByteArray("a\0b", 3) << "GBK"
                                       << ""
                                       << "a"
                                       << "GBK" << false << true;
        QTest::newRow("zero ends UTF-8") << hex("E4BDA000E4BDA0") << "UTF-8"
                                         << ""
                                         << "你"
                                         << "UTF-8" << false << true;
        // In UTF-16 only a whole zero unit ends the text. The high byte of the letter a is zero as
        // well and must not stop it.
        QTest::newRow("zero ends UTF-16") << QByteArray("a\0\0\0b\0", 6) << ""
                                          << ""
                                          << "a"
                                          << "UTF-16" << false << true;
        // The two bytes of the unfinished character become one U+FFFD together, not one each, and
        // are not dropped.
        QTest::newRow("cut UTF-8 character") << hex("E4BDA0E5A5") << "UTF-8"
                                             << ""
                                             << "你\uFFFD"
                                             << "UTF-8" << false << false;
        QTest::newRow("cut GBK character") << hex("C4E3BA") << "GBK"
                                           << ""
                                           << "你\uFFFD"
                                           << "GBK" << false << false;
        // Three bytes make one unit and half of another; the half becomes U+FFFD.
        QTest::newRow("cut UTF-16 unit") << QByteArray("A\0B", 3) << "UTF-16"
                                         << ""
                                         << "A\uFFFD"
                                         << "UTF-16" << false << false;
        QTest::newRow("named charset") << hex("82A0") << "Shift_JIS"
                                       << ""
                                       << "あ"
                                       << "Shift_JIS" << false << false;
        // Nine bytes are two units of four and one byte over, so the same rule for a cut character
        // holds for charsets with wider units.
        QTest::newRow("named wide charset, cut") << QByteArray("A\0\0\0B\0\0\0C", 9) << "UTF-32LE"
                                                 << ""
                                                 << "AB\uFFFD"
                                                 << "UTF-32LE" << false << false;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, given);
        QFETCH(QString, defaultCharset);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        QFETCH(bool, hasMark);
        QFETCH(bool, cut);
        QString name = given;
        // The mark starts as the opposite of what is expected, so a decoder that leaves it alone
        // fails in each row.
        bool mark = !hasMark;
        TextStatus status;
        QCOMPARE(decodeBlock(bytes, name, mark, defaultCharset, &status), text);
        QCOMPARE(name, encoding);
        QCOMPARE(mark, hasMark);
        QVERIFY(status.ok());
        QCOMPARE(status.cutAtZero, cut);

        // The file read gives the same.
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(testsupport::writeRaw(path, bytes));
        // The first call has replaced the name with the resolved one. It goes back to the given
        // name, or the file read would skip detection and the meaning of ANSI.
        name = given;
        status = {};
        QCOMPARE(rg_ReadText(path, name, mark, defaultCharset, &status), text);
        QCOMPARE(name, encoding);
        QCOMPARE(mark, hasMark);
        QVERIFY(status.ok());
    }

    // Large files are read in two streaming passes: they must read exactly as the whole-block
    // decode reads the same bytes.
    void largeFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("defaultCharset");
        QTest::addColumn<QString>("encoding");
        const qsizetype size = 3 * 1024 * 1024 + 5;  // past the streaming size, not a whole number of chunks
        // Repeats whole units up to the size, so the filling never ends inside a character: a unit
        // of 9 bytes fits 349525 times and gives 3145725 bytes. The offset puts letters in front
        // to shift where the pieces are cut.
        auto fill = [&](const QByteArray& unit, qsizetype offset = 0) {
            return QByteArray(offset, 'a') + unit.repeated(size / unit.size());
        };
        QTest::newRow("UTF-8") << fill(hex("E4BDA0E5A5BD0D0A41")) << ""
                               << ""
                               << "UTF-8";
        // The first 256 KiB are 262144 bytes, one more than a multiple of 9, so in the row above
        // the first piece ends after the lone byte E4. With one letter in front it ends exactly
        // between two units instead.
        QTest::newRow("UTF-8 shifted") << fill(hex("E4BDA0E5A5BD0D0A41"), 1) << ""
                                       << ""
                                       << "UTF-8";
        // The two bytes left over at the end have no next piece to complete them, so the streaming
        // read has to turn them into text when it finishes.
        QTest::newRow("UTF-8 cut at the end") << fill(hex("E4BDA0")) + hex("E5A5") << ""
                                              << ""
                                              << "UTF-8";
        QTest::newRow("UTF-8 mark") << hex("EFBBBF") + fill(hex("E4BDA0")) << ""
                                    << ""
                                    << "UTF-8";
        QTest::newRow("UTF8 keeps the mark") << hex("EFBBBF") + fill(hex("E4BDA0")) << "utf8"
                                             << ""
                                             << "UTF-8";
        // Large files are read in pieces of 256 KiB; a character begun at the end of one piece
        // is completed, or broken, by the first byte of the next.
        const qsizetype piece = 256 * 1024;
        // The letters and 61 E4 B8 fill the first piece exactly, and the X that opens the next one
        // breaks the character. In the following row AD comes first and completes it.
        QTest::newRow("UTF-8 broken across pieces")
            << QByteArray(piece - 3, 'a') + hex("61E4B8") + "X" + fill(hex("E4BDA0")) << ""
            << ""
            << "UTF-8";
        QTest::newRow("UTF-8 completed across pieces")
            << QByteArray(piece - 2, 'a') + hex("E4B8AD") + "X" + fill(hex("E4BDA0")) << ""
            << ""
            << "UTF-8";
        // The first piece ends with C4 and the next begins with E3. Taken apart, the two bytes
        // would no longer read as one character.
        QTest::newRow("GBK across pieces") << QByteArray(piece - 1, 'a') + fill(hex("C4E3")) << ""
                                           << ""
                                           << "GBK";
        // The zero follows an unfinished character, so the reader must first deal with the two
        // pending bytes, then stop and drop the long run of letters after it.
        QTest::newRow("UTF-8 cut at a zero") << fill(hex("E4BDA0")) + hex("E5A500") + fill(hex("41")) << ""
                                             << ""
                                             << "UTF-8";
        QTest::newRow("GBK") << fill(hex("C4E3BAC30D0A")) << ""
                             << ""
                             << "GBK";
        QTest::newRow("GBK cut at the end") << fill(hex("C4E3")) + hex("BA") << ""
                                            << ""
                                            << "GBK";
        // The zero comes after more than 3 MiB. It ends the text, but the expected name is still
        // GBK and not one of the UTF-16 names.
        QTest::newRow("GBK with a zero") << fill(hex("C4E3")) + QByteArray(1, '\0') + fill(hex("41")) << ""
                                         << ""
                                         << "GBK";
        QTest::newRow("ANSI named") << fill(hex("C4E3")) << "ANSI"
                                    << "系统默认"
                                    << "GBK";
        QTest::newRow("big5 default") << fill(hex("A4A4")) << ""
                                      << "big5"
                                      << "big5";
        // After the mark, 60 4F is the single character U+4F60 with its low byte first. No byte is
        // zero, so the mark alone tells the encoding.
        QTest::newRow("UTF-16 mark") << hex("FFFE") + fill(QByteArray("\x60\x4F", 2)) << ""
                                     << ""
                                     << "UTF-16";
        QTest::newRow("UTF-16BE") << fill(QByteArray("\0A", 2)) << ""
                                  << ""
                                  << "UTF-16BE";
    }
    void largeFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, given);
        QFETCH(QString, defaultCharset);
        QFETCH(QString, encoding);
        testsupport::TempHome home;
        const QString path = home.file("large.txt");
        QVERIFY(testsupport::writeRaw(path, bytes));

        // Each read gets its own name, mark and status, as both calls write to them and the
        // results are compared afterwards.
        QString wholeName = given, streamName = given;
        bool wholeMark = false, streamMark = false;
        TextStatus wholeStatus, streamStatus;
        QByteArray block;
        // The block is empty and a path is given, so the decoder reads the file and leaves all of
        // the text in the block. This result is the measure for the streamed one.
        rg_DecodeTextBytes(block, path, wholeName, wholeMark, nullptr, defaultCharset, &wholeStatus);
        const QString whole(reinterpret_cast<const QChar*>(block.constData()), block.size() / 2);
        const QString streamed = rg_ReadText(path, streamName, streamMark, defaultCharset, &streamStatus);
        QCOMPARE(wholeName, encoding);
        QCOMPARE(streamName, wholeName);
        QCOMPARE(streamMark, wholeMark);
        QVERIFY(streamStatus.ok());
        QCOMPARE(streamStatus.cutAtZero, wholeStatus.cutAtZero);
        // Without this check two empty texts would count as agreement.
        QVERIFY(!whole.isEmpty());
        if (streamed != whole) {
            // Finds the first place where the texts differ, or the end of the shorter one, so that
            // the message gives a position instead of millions of characters.
            qsizetype i = 0;
            while (i < streamed.size() && i < whole.size() && streamed[i] == whole[i])
                ++i;
            QFAIL(qPrintable(QString("texts differ at %1 of %2/%3").arg(i).arg(streamed.size()).arg(whole.size())));
        }
        // Handed over in parts: the same text, where it streams (UTF-8 and the system charset).
        if (given.isEmpty() && defaultCharset.isEmpty()) {
            QString joined;
            qsizetype parts = 0;
            TextStatus partsStatus;
            const bool streams = readTextInPieces(path, partsStatus, [&](QStringView part) {
                joined += part;
                ++parts;
            });
            // The result says whether the text was streamed. For the UTF-16 rows it must be false,
            // and the parts are then not compared.
            QCOMPARE(streams, encoding == u"UTF-8" || encoding == u"GBK");
            if (streams) {
                QVERIFY(partsStatus.ok());
                QCOMPARE(partsStatus.cutAtZero, wholeStatus.cutAtZero);
                // A single part would mean that the file was handed over whole, and the joins
                // between parts would go untested.
                QVERIFY(parts > 1);
                QVERIFY(joined == whole);
            }
        }
    }

    // The streaming decode, cut anywhere, gives the text of decoding the whole block, in UTF-8 and
    // in the ANSI code pages, with valid and broken characters alike.
    void piecesDecodeAsTheWholeBlock_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("characters");  // whole characters of the charset, two bytes each
        QTest::newRow("UTF-8") << 936 << "UTF-8" << hex("C3A9D0B4");
        QTest::newRow("GBK") << 936 << "GBK" << hex("C4E3BAC3");
        QTest::newRow("Big5") << 950 << "BIG5" << hex("A4A4A4E5");
        // The second character ends in 5F, which alone is an underscore. A decoder that looked for
        // character borders by the high bit would split it there.
        QTest::newRow("Shift_JIS") << 932 << "SHIFT_JIS" << hex("82A0935F");
        QTest::newRow("windows-949") << 949 << "KS_C_5601-1987" << hex("B0A1C7D1");
    }
    void piecesDecodeAsTheWholeBlock()
    {
        QFETCH(int, codePage);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, characters);
        plat::setSystemCodePageForTesting(codePage);
        auto restore = qScopeGuard([] { plat::setSystemCodePageForTesting(936); });
        // The pieces are decoded by name, and the name has to match that of the code page for the
        // system decoder to be the one tested. UTF-8 has its own path and needs no such match.
        if (encoding != "UTF-8")
            QCOMPARE(rg_GetCodePageName(codePage), encoding);  // decoded as the system charset
        QRandomGenerator random(20261216);
        for (int round = 0; round < 200; ++round) {
            // Whole characters, three-byte UTF-8 ones, lone lead and trail bytes, ASCII and line feeds.
            QByteArray bytes;
            // Stops at the first length of 300 or more. No zero byte is ever added, so neither
            // decode ends early and the whole block is compared.
            while (bytes.size() < 300) {
                switch (random.bounded(6)) {
                case 0:
                    // Picks one of the two-byte characters: four bytes give index 0 or 1, hence
                    // offset 0 or 2.
                    bytes += characters.mid(2 * random.bounded(int(characters.size() / 2)), 2);
                    break;
                case 1:
                    bytes += hex("E4B8AD");
                    break;
                case 2:
                    // One byte from 80 to FF. What follows it is drawn anew, so it may stay alone,
                    // or pair up with the next byte into a character nobody listed.
                    bytes += char(0x80 + random.bounded(0x80));
                    break;
                case 3:
                    bytes += '\n';
                    break;
                // Two draws of the six end here. Capital letters are also valid second bytes in
                // several of these charsets, so one may be swallowed by a stray lead byte before
                // it.
                default:
                    bytes += char('A' + random.bounded(26));
                    break;
                }
            }
            QList<qsizetype> cuts;
            // The first cut falls at 0 to 7 and each later one 1 to 12 bytes further on, so the
            // cuts rise strictly and stay inside the block. A cut at 0 makes the first piece
            // empty.
            for (qsizetype at = random.bounded(8); at < bytes.size(); at += 1 + random.bounded(12))
                cuts.append(at);
            QString name = encoding;
            bool mark = false;
            const QString whole = decodeBlock(bytes, name, mark);
            const QString pieces = detail::decodeInPieces(bytes, encoding, cuts);
            QVERIFY(!whole.isEmpty());
            // The message holds the round and the bytes in hex, enough to repeat the failing case
            // alone.
            QVERIFY2(pieces == whole, qPrintable(QString("round %1: %2").arg(round).arg(QString(bytes.toHex()))));
        }
    }

    // An unknown charset gives an empty text, which could pass for an empty document. The status
    // is what tells the two apart.
    void unknownCharsetIsReported()
    {
        QString name = "x-nonsense";
        bool mark = true;
        TextStatus status;
        QCOMPARE(decodeBlock("abc", name, mark, {}, &status), QString());
        QVERIFY(!status.knownCharset);
        QVERIFY(!status.ok());
        // Detection falling back to an unknown default charset fails the same way.
        name.clear();
        // The bytes are not plausible UTF-8, so detection takes the default name unchecked, and
        // the error shows only in the decoding.
        QCOMPARE(decodeBlock(hex("C4E3"), name, mark, "x-nonsense", &status), QString());
        QCOMPARE(name, QStringLiteral("x-nonsense"));
        QVERIFY(!status.knownCharset);
    }

    // Goes through the ways a read can fail and checks that each has its own status, while a file
    // that really is empty counts as a good read.
    void unreadableIsNotEmpty()
    {
        testsupport::TempHome home;
        QString name;
        bool mark = false;
        TextStatus status;
        const QString empty = home.file("empty.txt");
        QVERIFY(testsupport::writeRaw(empty, {}));
        QCOMPARE(rg_ReadText(empty, name, mark, {}, &status), QString());
        QVERIFY(status.ok());

        QCOMPARE(rg_ReadText(home.file("missing.txt"), name, mark, {}, &status), QString());
        QCOMPARE(status.read, plat::ReadStatus::Missing);

        const QString fifo = home.file("fifo");
        // Opening a pipe for reading normally waits for a writer, and there is none here. The
        // reader has to notice the kind of file without waiting, or the test hangs.
        QCOMPARE(::mkfifo(plat::pathToBytes(fifo).constData(), 0600), 0);
        rg_ReadText(fifo, name, mark, {}, &status);
        QCOMPARE(status.read, plat::ReadStatus::NotRegularFile);

        const QString big = home.file("big.txt");  // sparse: takes no room
        QVERIFY(testsupport::writeRaw(big, "x"));
        // One byte over the limit is the smallest size that must be refused, so a limit shifted by
        // one shows up here.
        QCOMPARE(::truncate(plat::pathToBytes(big).constData(), kMaxTextFileBytes + 1), 0);
        rg_ReadText(big, name, mark, {}, &status);
        QCOMPARE(status.read, plat::ReadStatus::TooLarge);

        const QString locked = home.file("locked.txt");
        QVERIFY(testsupport::writeRaw(locked, "abc"));
        plat::failForTesting(plat::FsOp::Read, locked);
        // Both blocks start with old bytes, since after a failed read the caller must not find the
        // earlier content and take it for the file.
        QByteArray block = "old", raw = "old";
        rg_DecodeTextBytes(block, locked, name, mark, &raw, {}, &status);
        QCOMPARE(status.read, plat::ReadStatus::Unreadable);
        QVERIFY(block.isEmpty());
        QVERIFY(raw.isEmpty());
    }

    void rawBytesAreKept()
    {
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(testsupport::writeRaw(path, hex("EFBBBF61")));
        QByteArray block, raw;
        QString name;
        bool mark = false;
        // The optional raw block receives the bytes of the file as they are, with the mark, while
        // the main block gets the decoded text without it.
        rg_DecodeTextBytes(block, path, name, mark, &raw);
        QCOMPARE(raw, hex("EFBBBF61"));
        // One character gives two bytes, low byte first, the same form that decodeBlock reads.
        QCOMPARE(block, QByteArray("a\0", 2));
    }

    // The drop column is a count of bytes removed from the front before the conversion. The
    // resolved columns hold the two names as they stand after the call.
    void convert_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("drop");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("resolvedSource");
        QTest::addColumn<QString>("resolvedTarget");
        QTest::newRow("GBK to UTF-8") << hex("C4E3BAC3") << "GBK"
                                      << "UTF-8" << 0 << hex("E4BDA0E5A5BD") << "GBK"
                                      << "UTF-8";
        // Both names are shorthand and are replaced by the ones used: ansi becomes GBK and UTF8
        // becomes UTF-8. A name that is already a charset keeps its spelling, like gbk two rows
        // below.
        QTest::newRow("ANSI to UTF8") << hex("C4E3") << "ansi"
                                      << "UTF8" << 0 << hex("E4BDA0") << "GBK"
                                      << "UTF-8";
        // The three bytes of the mark are dropped, and no new mark is written for the target: the
        // result is just 4F 60.
        QTest::newRow("UTF-8 mark dropped to UTF-16BE") << hex("EFBBBFE4BDA0") << "UTF-8"
                                                        << "UTF-16BE" << 3 << hex("4F60") << "UTF-8"
                                                        << "UTF-16BE";
        QTest::newRow("UTF-16BE to GBK") << hex("4F60") << "UTF-16BE"
                                         << "gbk" << 0 << hex("C4E3") << "UTF-16BE"
                                         << "gbk";
        QTest::newRow("UTF-16 to UTF-16BE") << hex("604F") << "UTF-16"
                                            << "UTF-16BE" << 0 << hex("4F60") << "UTF-16"
                                            << "UTF-16BE";
        QTest::newRow("UTF-16 to UTF-16LE") << hex("604F") << "UTF-16"
                                            << "UTF-16LE" << 0 << hex("604F") << "UTF-16"
                                            << "UTF-16LE";
        // Names that differ only in case are the same charset, so the bytes pass through
        // unconverted, but the drop is still carried out.
        QTest::newRow("equal names only drop") << hex("FFFE41") << "big5"
                                               << "BIG5" << 2 << hex("41") << "big5"
                                               << "BIG5";
        // The pair 41 00 is swapped to 00 41. The single byte left over has no partner, and the
        // expected output has a zero in its place, so the length stays at three.
        QTest::newRow("odd block swapped") << QByteArray("A\0B", 3) << "UTF-16"
                                           << "UTF-16BE" << 0 << QByteArray("\0A\0", 3) << "UTF-16"
                                           << "UTF-16BE";
        // The conversion from UTF-8 ends at the zero, so of five bytes only the A is converted.
        QTest::newRow("UTF-8 stops at zero") << hex("4100E4BDA0") << "UTF-8"
                                             << "UTF-16" << 0 << hex("4100") << "UTF-8"
                                             << "UTF-16";
        QTest::newRow("big5 to UTF-8") << hex("A4A4") << "big5"
                                       << "UTF-8" << 0 << hex("E4B8AD") << "big5"
                                       << "UTF-8";
        QTest::newRow("UTF-16 to big5") << hex("2D4E") << "UTF-16"
                                        << "Big5" << 0 << hex("A4A4") << "UTF-16"
                                        << "Big5";
        QTest::newRow("ANSI with default big5") << hex("2D4E") << "UTF-16"
                                                << "ANSI" << 0 << hex("A4A4") << "UTF-16"
                                                << "big5";
        // Nine bytes are to be dropped but only two are there. This empties the block and still
        // counts as success.
        QTest::newRow("drop beyond the end") << hex("4142") << "GBK"
                                             << "UTF-8" << 9 << QByteArray() << "GBK"
                                             << "UTF-8";
    }
    void convert()
    {
        QFETCH(QByteArray, in);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, drop);
        QFETCH(QByteArray, out);
        QFETCH(QString, resolvedSource);
        QFETCH(QString, resolvedTarget);
        // The default is tied to the row by its tag, so renaming that row means changing the name
        // here as well.
        const QString def = QTest::currentDataTag() == QByteArray("ANSI with default big5") ? "big5" : "";
        // Starting as true makes the last check prove that the flag is cleared when nothing is
        // lost.
        bool lossy = true;
        QVERIFY(rg_ConvertEncoding(in, source, target, drop, def, &lossy));
        // Compared in hex, so a mismatch is readable even where the bytes are no text.
        QCOMPARE(in.toHex(), out.toHex());
        QCOMPARE(source, resolvedSource);
        QCOMPARE(target, resolvedTarget);
        QVERIFY(!lossy);
    }

    void convertFailuresAndLoss()
    {
        QByteArray block = hex("C4E3");
        QString source = "GBK", target = "x-nonsense";
        // A drop of one byte is asked for along with a target that does not exist. The charset
        // must be checked before the block is touched, or C4 would already be gone.
        QVERIFY(!rg_ConvertEncoding(block, source, target, 1));
        QCOMPARE(block, hex("C4E3"));  // untouched, nothing dropped

        // A character GBK lacks becomes "?" and the loss is reported, natively and by name.
        for (const QString& charset : {QStringLiteral("GBK"), QStringLiteral("big5")}) {
            block = QStringLiteral("a😀b").toUtf8();
            source = "UTF-8";
            target = charset;
            bool lossy = false;
            QVERIFY(rg_ConvertEncoding(block, source, target, 0, {}, &lossy));
            // The character takes two units in UTF-16, but a single question mark is expected, so
            // the pair has to be replaced as one.
            QCOMPARE(block, QByteArray("a?b"));
            QVERIFY(lossy);
        }
    }

    // Every name a converter accepts (ICU's converters and all their aliases) converts an empty
    // text to no bytes and back, and one character there and back again. Some converters crashed
    // on an empty text.
    void everyCharsetConvertsEmptyAndShortTexts()
    {
        // A set, because converters may share an alias and each name needs to be tried only once.
        QSet<QByteArray> names;
        UErrorCode err = U_ZERO_ERROR;
        for (int32_t i = 0; i < ucnv_countAvailable(); ++i) {
            const char* name = ucnv_getAvailableName(i);
            names.insert(name);
            // ICU functions do nothing when the error code passed in already holds a failure, so
            // one bad converter would otherwise end the listing for those after it.
            err = U_ZERO_ERROR;
            const uint16_t aliases = ucnv_countAliases(name, &err);
            for (uint16_t k = 0; U_SUCCESS(err) && k < aliases; ++k)
                names.insert(ucnv_getAlias(name, k, &err));
        }
        // Makes sure that aliases were collected along with the main names, as this one is needed
        // for the tests of the empty text.
        QVERIFY(names.contains("csISO2022KR"));
        int accepted = 0;
        for (const QByteArray& name : std::as_const(names)) {
            // ICU lists more names than the program need accept; those it does not know are no
            // subject for this test.
            if (!plat::isKnownCharset(name))
                continue;
            ++accepted;
            const QString charset = QString::fromLatin1(name);
            QByteArray block;
            QString source = "UTF-8", target = charset;
            // The empty block goes there and then back, so both the encoder and the decoder of the
            // charset meet an input without bytes.
            QVERIFY2(rg_ConvertEncoding(block, source, target, 0), name.constData());
            QVERIFY2(block.isEmpty(), name.constData());
            source = charset;
            target = "UTF-8";
            QVERIFY2(rg_ConvertEncoding(block, source, target, 0), name.constData());
            QVERIFY2(block.isEmpty(), name.constData());

            block = "a";
            source = "UTF-8";
            target = charset;
            QVERIFY2(rg_ConvertEncoding(block, source, target, 0), name.constData());
            // The bytes differ from charset to charset, so only their presence is checked here,
            // and on the way back only that the conversion succeeds.
            QVERIFY2(!block.isEmpty(), name.constData());
            source = charset;
            target = "UTF-8";
            QVERIFY2(rg_ConvertEncoding(block, source, target, 0), name.constData());
        }
        // If the check for known names refused nearly everything, the loop would pass without
        // testing much. This sets a floor.
        QVERIFY(accepted > 100);

        testsupport::TempHome home;
        // The same empty text, now through the file writer. ISO-2022-KR normally announces its
        // character set with an escape sequence at the start, yet the file must have no bytes at
        // all.
        for (const char* name : {"ISO-2022-KR", "csISO2022KR", "ibm-25546"}) {
            const QString path = home.file(QString::fromLatin1(name));
            QString encoding = QString::fromLatin1(name);
            QVERIFY(rg_WriteTextInEncoding(QString(), path, encoding, false));
            QCOMPARE(testsupport::readRaw(path), QByteArray());
        }
    }

    // The flag asks for a mark, but only the Unicode encodings have one, so the GBK and big5 rows
    // expect none although the flag is set.
    void write_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("writeMark");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("ANSI as big5") << "中"
                                      << "ANSI" << true << hex("A4A4") << "big5";
        QTest::newRow("GBK has no mark") << "中"
                                         << "GBK" << true << hex("D6D0") << "GBK";
        QTest::newRow("UTF-8 with mark") << "中"
                                         << "UTF-8" << true << hex("EFBBBFE4B8AD") << "UTF-8";
        // For writing, the name without a hyphen gets a mark like UTF-8 does, although decoding
        // under that name leaves the mark in the text.
        QTest::newRow("UTF8 with mark") << "中"
                                        << "utf8" << true << hex("EFBBBFE4B8AD") << "UTF-8";
        QTest::newRow("UTF-8 without mark") << "中"
                                            << "UTF-8" << false << hex("E4B8AD") << "UTF-8";
        QTest::newRow("UTF-16 with mark") << "中"
                                          << "UTF-16" << true << hex("FFFE2D4E") << "UTF-16";
        QTest::newRow("UTF-16BE with mark") << "中"
                                            << "UTF-16BE" << true << hex("FEFF4E2D") << "UTF-16BE";
        // An empty text still gets its mark, so the encoding can be recognized when the file is
        // opened again.
        QTest::newRow("empty text, mark only") << ""
                                               << "UTF-8" << true << hex("EFBBBF") << "UTF-8";
        QTest::newRow("empty text") << ""
                                    << "GBK" << true << QByteArray() << "GBK";
        // Writing keeps a zero and what follows it, while reading would end the text there.
        QTest::newRow("zero kept") << QString::fromLatin1("a\0b", 3) << "UTF-8" << false << QByteArray("a\0b", 3)
                                   << "UTF-8";
    }
    void write()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        QFETCH(bool, writeMark);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, resolved);
        testsupport::TempHome home;
        // Neither folder exists yet in the fresh home, so the writer has to create both of them.
        const QString path = home.file("new/folder/doc.txt");
        bool lossy = true;
        // The default big5 is passed for all rows, but only the ANSI row turns into it.
        QVERIFY(rg_WriteTextInEncoding(text, path, encoding, writeMark, "big5", &lossy));
        QCOMPARE(encoding, resolved);
        QVERIFY(!lossy);
        QCOMPARE(testsupport::readRaw(path).toHex(), bytes.toHex());
    }

    void writeNeverDestroysADocument()
    {
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(testsupport::writeRaw(path, "old content"));
        QString encoding = "x-nonsense";
        // The encoding has to be checked before the file is opened for writing, because opening
        // could already empty it.
        QVERIFY(!rg_WriteTextInEncoding("new", path, encoding, false));
        QCOMPARE(testsupport::readRaw(path), QByteArray("old content"));
        encoding.clear();
        // An empty name asks for detection when reading, but there is nothing to detect when
        // writing, so it is refused like an unknown one.
        QVERIFY(!rg_WriteTextInEncoding("new", path, encoding, false));
        QCOMPARE(testsupport::readRaw(path), QByteArray("old content"));

        // Now the encoding is good and the write itself fails. The old content survives only if
        // the file is not overwritten in place before the new bytes are complete.
        plat::failForTesting(plat::FsOp::Write, path);
        encoding = "UTF-8";
        QVERIFY(!rg_WriteTextInEncoding("new", path, encoding, false));
        QCOMPARE(testsupport::readRaw(path), QByteArray("old content"));
        plat::clearFailuresForTesting();

        encoding = "GBK";
        bool lossy = false;
        // Loss is no failure: the write succeeds, the old content is replaced, and the flag is the
        // only sign that a character became a question mark.
        QVERIFY(rg_WriteTextInEncoding("a😀", path, encoding, false, {}, &lossy));
        QVERIFY(lossy);
        QCOMPARE(testsupport::readRaw(path), QByteArray("a?"));
    }

    // What is written in an encoding reads back as the same text with the same name and mark.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("writeMark");
        QTest::newRow("UTF-8 mark") << "UTF-8" << true;
        QTest::newRow("UTF-16 mark") << "UTF-16" << true;
        QTest::newRow("UTF-16BE mark") << "UTF-16BE" << true;
        QTest::newRow("UTF-8") << "UTF-8" << false;
        // This row needs the system code page 936, as without a mark the name GBK can come only
        // from the fallback.
        QTest::newRow("GBK") << "GBK" << false;
    }
    void roundTrip()
    {
        QFETCH(QString, encoding);
        QFETCH(bool, writeMark);
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        // The characters beyond ASCII let UTF-8 be told from GBK without a mark. The line breaks
        // must come back as CR LF, and the euro sign covers the one-byte case of GBK.
        const QString text = QStringLiteral("第一行\r\n第二行 with ASCII\r\n€");
        QString name = encoding;
        QVERIFY(rg_WriteTextInEncoding(text, path, name, writeMark));
        // The name is left empty, so it has to be found from the file alone and cannot be carried
        // over from the write.
        QString detected;
        bool mark = !writeMark;
        QCOMPARE(rg_ReadText(path, detected, mark), text);
        QCOMPARE(detected, encoding);
        QCOMPARE(mark, writeMark);
    }
};

// Runs the tests without a graphical application, so no display is needed. The include after it
// brings in the generated code for Q_OBJECT, which must be compiled here because the class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestEncodings)
#include "tst_encodings.moc"
