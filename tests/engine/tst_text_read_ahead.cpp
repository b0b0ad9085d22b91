#include "engine/text_read_ahead.h"

#include "engine/encodings.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

QByteArray utf16(const QString& s, bool bigEndian)
{
    QByteArray out(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    if (bigEndian) {
        for (qsizetype i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    }
    return out;
}

// What the finder's test sees: the keyword in the text, A-Z folded when case is ignored.
bool textHolds(const QString& text, const QStringList& keywords, bool ignoreCase)
{
    const auto fold = [&](QString s) {
        if (ignoreCase) {
            for (QChar& c : s) {
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() | 0x20);
            }
        }
        return s;
    };
    const QString t = fold(text);
    for (const QString& k : keywords) {
        if (!k.isEmpty() && t.contains(fold(k)))
            return true;
    }
    return false;
}

struct Fixture {
    QStringList paths;
    void add(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + u'/' + name;
        QVERIFY(testsupport::writeRaw(path, bytes));
        paths.append(path);
    }
};

}  // namespace

class TestTextReadAhead : public QObject {
    Q_OBJECT

    // Every file of the folder through the read-ahead, each compared with rg_ReadText on this
    // thread: the same status and text; where decoding was skipped, a readable text that holds no
    // keyword; where the text was searched in parts, its length and the keywords it holds.
    void compareFolder(const QStringList& paths, const TextReadAheadOptions& options, int* skipped = nullptr,
                       int* searchedInParts = nullptr)
    {
        TextReadAhead ahead(options);
        ahead.startFolder(paths);
        int skips = 0, inParts = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const ReadAheadText got = ahead.take(i);
            QString encoding;
            bool hasMark = false;
            TextStatus want;
            const QString text = rg_ReadText(paths[i], encoding, hasMark, {}, &want);
            QCOMPARE(got.status.read, want.read);
            QCOMPARE(got.status.knownCharset, want.knownCharset);
            if (got.noKeyword) {
                ++skips;
                QVERIFY2(want.ok(), qPrintable(paths[i]));
                QVERIFY2(!textHolds(text, options.keywords, options.ignoreCase), qPrintable(paths[i]));
                QVERIFY(got.text.isEmpty());
            } else if (got.searched) {
                ++inParts;
                QVERIFY2(want.ok(), qPrintable(paths[i]));
                QVERIFY(got.text.isEmpty());
                QCOMPARE(got.searched->length(), text.size());
                for (const qint32 allMode : {0, 1}) {
                    QString a, b;
                    QCOMPARE(got.searched->answer(allMode, a),
                             findKeywordsInText(text, options.keywords, options.ignoreCase, allMode, b));
                }
            } else {
                QCOMPARE(got.status.cutAtZero, want.cutAtZero);
                QVERIFY2(got.text == text, qPrintable(paths[i]));
            }
        }
        if (skipped)
            *skipped = skips;
        if (searchedInParts)
            *searchedInParts = inParts;
    }

    // The runs listed for the system charset are those that decode to one character each by
    // itself, for a sample of lead bytes.
    void sameRunsAsDecodingEach(const std::vector<std::pair<char32_t, QByteArray>>& runs)
    {
        QVERIFY(!runs.empty());
        for (int lead : {0x41, 0x80, 0x81, 0x8E, 0xA1, 0xC4, 0xE0, 0xFE, 0xFF}) {
            QList<QByteArray> single, listed;
            for (int trail = -1; trail < 256; ++trail) {
                if (trail == 0 || trail == '\n')
                    continue;
                QByteArray run(1, char(lead));
                if (trail >= 0)
                    run += char(trail);
                const QString text = plat::fromSystemBytes(run);
                if (text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate()))
                    single.append(run);
            }
            for (const auto& [cp, run] : runs) {
                if (uchar(run[0]) == lead)
                    listed.append(run);
            }
            std::sort(single.begin(), single.end());
            std::sort(listed.begin(), listed.end());
            QCOMPARE(listed, single);
        }
    }

private Q_SLOTS:
    void initTestCase() { plat::setSystemCodePageForTesting(936); }
    void cleanupTestCase() { plat::setSystemCodePageForTesting(0); }

    void sameAsReadText_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("fullText");
        // Files whose text holds a keyword and is searched as bytes or in parts, at least.
        QTest::addColumn<int>("searchedAtLeast");
        QTest::newRow("decode all, workers") << 0 << false << QStringList() << false << false << 0;
        QTest::newRow("decode all, caller's thread") << -1 << false << QStringList() << false << false << 0;
        QTest::newRow("keyword test") << 3 << true << QStringList{u"你好"_qs} << false << false << 5;
        QTest::newRow("keyword test, caller's thread") << -1 << true << QStringList{u"你好"_qs} << false << false << 5;
        QTest::newRow("letters, case ignored") << 2 << true << QStringList{u"Abc"_qs, u""_qs} << true << false << 5;
        // No text holds "Abc" with that case.
        QTest::newRow("letters, case counts") << 2 << true << QStringList{u"Abc"_qs} << false << false << 0;
        QTest::newRow("full text wanted") << 2 << true << QStringList{u"你好"_qs} << false << true << 0;
    }
    void sameAsReadText()
    {
        QFETCH(int, workers);
        QFETCH(bool, skip);
        QFETCH(QStringList, keywords);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, fullText);
        QFETCH(int, searchedAtLeast);
        testsupport::TempHome home;
        const QString dir = home.file(u"t"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        Fixture f;
        const QString hello = u"前言你好abc，世界"_qs;
        f.add(dir, u"utf8.txt"_qs, hello.toUtf8());
        f.add(dir, u"utf8-bom.txt"_qs, hex("EFBBBF") + u"ABC 无关"_qs.toUtf8());
        // An overlong form of "a" is no "a" to the UTF-8 decoder.
        f.add(dir, u"utf8-overlong.txt"_qs, u"中文"_qs.toUtf8() + hex("C1A1") + "bc");
        f.add(dir, u"gbk.txt"_qs, hex("C4E3BAC3"));
        f.add(dir, u"gbk-other.txt"_qs, hex("CAC0BDE7") + "xyz");
        f.add(dir, u"gbk-cut.txt"_qs, hex("C4E3BA"));
        f.add(dir, u"utf16le.txt"_qs, hex("FFFE") + utf16(hello, false));
        f.add(dir, u"utf16be.txt"_qs, hex("FEFF") + utf16(hello, true));
        f.add(dir, u"utf16-nomark.txt"_qs, utf16(u"aBC世界"_qs, false));
        f.add(dir, u"utf16-odd.txt"_qs, hex("FFFE") + utf16(u"你好"_qs, false) + "x");
        f.add(dir, u"binary.bin"_qs, hex("7F454C460201010000000000") + QByteArray(100, '\xC4'));
        f.add(dir, u"zero-after.txt"_qs, QByteArray("head") + '\0' + hello.toUtf8());
        f.add(dir, u"empty.txt"_qs, QByteArray());
        // Valid UTF-8 (one with a character beyond the BMP) is searched as its bytes; a surrogate's
        // bytes or a character cut short make it decoded.
        f.add(dir, u"utf8-astral.txt"_qs, u"前言你好abc，世界和中文的文本 \U0001F600 末尾"_qs.toUtf8());
        f.add(dir, u"utf8-surrogate.txt"_qs, u"你好世界"_qs.toUtf8() + hex("EDA080") + u"中文的文本你好"_qs.toUtf8());
        f.add(dir, u"utf8-cut-short.txt"_qs, u"中文的文本你好世界"_qs.toUtf8() + hex("E4BD"));
        // Long plain stretches before the other characters (plain bytes are passed many at a time).
        f.add(dir, u"utf8-long-plain.txt"_qs,
              QByteArray(200, 'x') + u"你好，世界"_qs.toUtf8() + QByteArray(150, 'y') + u"中文"_qs.toUtf8());
        f.add(dir, u"invalid-after-plain.txt"_qs, QByteArray(200, 'x') + hex("C0AF") + u"你好"_qs.toUtf8());
        // Larger than the first read: a zero byte before any keyword form in it leaves the rest
        // unread (where the keyword's bytes may follow); a form before it, or a mark, does not.
        const QByteArray filler = QByteArray("abc;").repeated(12 * 1024);
        f.add(dir, u"binary-large.bin"_qs, hex("89504E470D0A1A0A0000000D") + filler + hello.toUtf8());
        f.add(dir, u"form-then-zero.bin"_qs, hello.toUtf8() + QByteArray(1, '\0') + filler);
        f.add(dir, u"utf16-large.txt"_qs, hex("FFFE") + utf16(QString::fromLatin1(filler) + hello, false));
        // Plain ASCII: searched as its bytes, up to the first zero byte.
        f.add(dir, u"ascii.txt"_qs, "xaBc line\r\nlast abc");
        f.add(dir, u"ascii-none.txt"_qs, "nothing here\n");
        f.add(dir, u"ascii-zero.txt"_qs, QByteArray("before ") + '\0' + "after abc " + hello.toUtf8());
        QByteArray bigUtf8;
        while (bigUtf8.size() <= kTextStreamAboveBytes)
            bigUtf8 += u"一行文字 line\n"_qs.toUtf8();
        f.add(dir, u"big-utf8.txt"_qs, bigUtf8 + hello.toUtf8());
        QByteArray bigGbk;
        while (bigGbk.size() <= kTextStreamAboveBytes)
            bigGbk += hex("CAC0BDE70A");
        f.add(dir, u"big-gbk.txt"_qs, bigGbk + hex("C4E3BAC3"));
        f.add(dir, u"unreadable.txt"_qs, hello.toUtf8());
        f.paths.append(dir + u"/missing.txt"_qs);
        f.paths.append(dir);  // a folder is no file
        plat::failForTesting(plat::FsOp::Read, dir + u"/unreadable"_qs);

        TextReadAheadOptions options;
        options.workers = workers;
        options.skipFilesWithoutKeywords = skip;
        options.keywords = keywords;
        options.ignoreCase = ignoreCase;
        options.needFullText = fullText;
        int skipped = -1, searched = -1;
        compareFolder(f.paths, options, &skipped, &searched);
        QCOMPARE(TextReadAhead(options).skipsFilesWithoutKeywords(), skip && !fullText);
        if (!skip || fullText) {
            QCOMPARE(skipped, 0);
            QCOMPARE(searched, 0);
        } else {
            QVERIFY(skipped > 0);  // the test does skip files
            // The big UTF-8 text, the plain ASCII and valid UTF-8 ones holding a keyword (as
            // bytes); a text without one is reported as holding none.
            QVERIFY(searched >= searchedAtLeast);
        }
    }

    // Files too large to read whole are looked through in pieces: those without the keyword's
    // bytes are never decoded, and a keyword across the joint of two pieces is still found; those
    // with them are searched as they are decoded, never held whole.
    void largeFilesAreLookedThroughInPieces()
    {
        testsupport::TempHome home;
        const QString dir = home.file(u"large"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        const QString keyword = u"你好"_qs;
        // Filler up to past the streaming size, with the keyword's bytes (if any) across the
        // first 256 KiB joint.
        const auto large = [](const QByteArray& line, const QByteArray& keywordBytes, const QByteArray& mark = {}) {
            QByteArray bytes = mark;
            while (bytes.size() < 256 * 1024 - keywordBytes.size() / 2)
                bytes += line;
            bytes.truncate(256 * 1024 - keywordBytes.size() / 2);
            bytes += keywordBytes;
            while (bytes.size() <= kTextStreamAboveBytes)
                bytes += line;
            return bytes;
        };
        Fixture f;
        const QByteArray utf8Line = u"一行文字 line\n"_qs.toUtf8();
        const QByteArray gbkLine = hex("CAC0BDE70A");  // "世界\n"
        const QByteArray utf16Line = utf16(u"一行文字 line\n"_qs, false);
        f.add(dir, u"none-utf8.txt"_qs, large(utf8Line, {}));
        f.add(dir, u"joint-utf8.txt"_qs, large(utf8Line, keyword.toUtf8()));
        f.add(dir, u"none-gbk.txt"_qs, large(gbkLine, {}));
        f.add(dir, u"joint-gbk.txt"_qs, large(gbkLine, hex("C4E3BAC3")));
        f.add(dir, u"none-utf16.txt"_qs, large(utf16Line, {}, hex("FFFE")));
        f.add(dir, u"joint-utf16.txt"_qs, large(utf16Line, utf16(keyword, false), hex("FFFE")));

        TextReadAheadOptions options;
        options.workers = 2;
        options.skipFilesWithoutKeywords = true;
        options.keywords = QStringList{keyword, u"不在"_qs};
        int skipped = -1, searched = -1;
        compareFolder(f.paths, options, &skipped, &searched);
        QCOMPARE(skipped, 3);
        // The texts that hold it are searched as they are decoded, unless they are UTF-16 (read whole).
        QCOMPARE(searched, 2);
    }

    // Large plain ASCII and valid UTF-8 texts are searched as their bytes in one pass: characters
    // and keywords across the pieces' joints, a zero byte that ends the text, and bytes that turn
    // out not to be valid UTF-8 late in the file (decoded then) give what rg_ReadText's text holds.
    void largeTextsSearchedAsBytes()
    {
        testsupport::TempHome home;
        const QString dir = home.file(u"large"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        const qsizetype piece = 256 * 1024;
        // The line repeated past the streaming size, each insertion placed so that its middle lies
        // on the offset (a piece's joint).
        const auto large = [&](const QByteArray& line, const QList<std::pair<qsizetype, QByteArray>>& inserts,
                               const QByteArray& ending = {}) {
            QByteArray bytes;
            for (const auto& [at, inserted] : inserts) {
                // Whole lines, then spaces: no character is cut short.
                while (bytes.size() + line.size() <= at - inserted.size() / 2)
                    bytes += line;
                bytes += QByteArray(at - inserted.size() / 2 - bytes.size(), ' ');
                bytes += inserted;
            }
            while (bytes.size() <= kTextStreamAboveBytes)
                bytes += line;
            return bytes + ending;
        };
        const QByteArray ascii = "Plain words on a line\n";
        const QByteArray utf8 = u"一行文字，更多 line 😀\n"_qs.toUtf8();
        Fixture f;
        f.add(dir, u"ascii-joint.txt"_qs, large(ascii, {{piece, "COPYRIGHT"}}));
        f.add(dir, u"ascii-late.txt"_qs, large(ascii, {{7 * piece + 3, "copyright"}}));
        f.add(
            dir, u"utf8-joints.txt"_qs,
            large(utf8, {{piece, u"你好"_qs.toUtf8()}, {2 * piece, "\xF0\x9F\x98\x80"}, {3 * piece, "\xE4\xB8\x80"}}));
        f.add(dir, u"utf8-zero.txt"_qs,
              large(utf8, {{piece + 5, u"你好"_qs.toUtf8()}, {3 * piece, QByteArray(1, '\0')}}));
        // Not valid UTF-8 after the keyword: decoded after all.
        f.add(dir, u"utf8-invalid-late.txt"_qs, large(utf8, {{piece, u"你好"_qs.toUtf8()}, {6 * piece, "\xC0\xAF"}}));
        f.add(dir, u"utf8-cut-at-end.txt"_qs, large(utf8, {{piece, u"你好"_qs.toUtf8()}}, "\xE4\xBD"));
        f.add(dir, u"marked-utf8.txt"_qs, "\xEF\xBB\xBF" + large(utf8, {{piece, u"你好"_qs.toUtf8()}}));

        TextReadAheadOptions options;
        options.workers = 2;
        options.skipFilesWithoutKeywords = true;
        options.ignoreCase = true;
        options.keywords = QStringList{u"Copyright"_qs, u"你好"_qs, u"不在"_qs};
        int skipped = -1, searched = -1;
        compareFolder(f.paths, options, &skipped, &searched);
        QCOMPARE(skipped, 0);
        QCOMPARE(searched, f.paths.size());
    }

    // A form of another charset than the one the detection names does not make a file decoded:
    // the charset is named once some form is found, and only its own forms count, and only before
    // the zero byte that ends a text. The same for files too large to read whole, whose pieces are
    // looked through.
    void onlyTheNamedCharsetsFormsCount_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("noKeyword");
        const QByteArray utf8Text = u"中文说明，更多文字。\n"_qs.toUtf8();
        const QByteArray gbkText = hex("CAC0BDE7CAC0BDE70A");  // "世界世界\n"
        const QByteArray utf16BeText = hex("FEFF") + utf16(u"一行文字 line\n"_qs, true);
        const QByteArray utf8Keyword = u"你好"_qs.toUtf8();
        const QByteArray gbkKeyword = hex("C4E3BAC3");
        const QByteArray utf16BeKeyword = utf16(u"你好"_qs, true);
        // The filler repeated to the size, with the inserted bytes in the middle.
        const auto text = [](const QByteArray& filler, qsizetype size, const QByteArray& inserted) {
            QByteArray bytes = filler.repeated(size / 2 / filler.size() + 1);
            bytes += inserted;
            while (bytes.size() < size)
                bytes += filler;
            return bytes;
        };
        for (const qsizetype size : {qsizetype(4000), qsizetype(kTextStreamAboveBytes + 5000)}) {
            const QByteArray tag = size > kTextStreamAboveBytes ? " (large)" : "";
            const auto row = [&](const char* name) -> QTestData& { return QTest::newRow((name + tag).constData()); };
            row("utf-8 text, gbk form") << text(utf8Text, size, gbkKeyword) << true;
            row("gbk text, utf-8 form") << text(gbkText, size, utf8Keyword) << true;
            row("utf-8 text, both forms") << text(utf8Text, size, gbkKeyword + utf8Keyword) << false;
            row("gbk text, both forms") << text(gbkText, size, utf8Keyword + gbkKeyword) << false;
            row("utf-16be text, utf-8 form") << text(utf16BeText, size, utf8Keyword) << true;
            row("utf-16be text, its form") << text(utf16BeText, size, utf16BeKeyword) << false;
            // The text of UTF-8 and GBK ends at the first zero byte.
            const QByteArray zero(1, '\0');
            row("utf-8 text, its form after a zero") << text(utf8Text, size, zero + utf8Keyword) << true;
            row("utf-8 text, its form before a zero") << text(utf8Text, size, utf8Keyword + zero) << false;
            row("gbk text, its form after a zero") << text(gbkText, size, zero + gbkKeyword) << true;
            row("marked utf-8, its form after a zero")
                << hex("EFBBBF") + text(utf8Text, size, zero + utf8Keyword) << true;
        }
    }
    void onlyTheNamedCharsetsFormsCount()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, noKeyword);
        testsupport::TempHome home;
        const QString path = home.file(u"f.txt"_qs);
        QVERIFY(testsupport::writeRaw(path, bytes));
        TextReadAheadOptions options;
        options.workers = 1;
        options.skipFilesWithoutKeywords = true;
        options.keywords = QStringList{u"你好"_qs};
        TextReadAhead ahead(options);
        ahead.startFolder({path});
        const ReadAheadText got = ahead.take(0);
        QVERIFY(got.readable());
        QCOMPARE(got.noKeyword, noKeyword);
        QString encoding;
        bool hasMark = false;
        const QString want = rg_ReadText(path, encoding, hasMark);
        QCOMPARE(textHolds(want, options.keywords, false), !noKeyword);
        if (noKeyword)
            return;
        if (got.searched) {
            // A large text searched as it was decoded, or a valid UTF-8 one searched as its bytes.
            QCOMPARE(got.searched->length(), want.size());
            QString keyword;
            QCOMPARE(got.searched->answer(0, keyword), 1);
        } else {
            QVERIFY(got.text == want);
        }
    }

    // Random byte mixtures of keyword forms in every charset (letters in either case), marks,
    // stray and zero bytes: a file whose text holds a keyword is never skipped.
    void neverSkipsAKeyword_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<bool>("ignoreCase");
        QTest::newRow("chinese") << 936 << QStringList{u"你好"_qs} << false;
        QTest::newRow("mixed, case ignored") << 936 << QStringList{u"aB你"_qs, u"xYz"_qs} << true;
        QTest::newRow("mixed, case counts") << 936 << QStringList{u"aB你"_qs} << false;
        QTest::newRow("euro sign") << 936 << QStringList{u"€"_qs} << false;
        QTest::newRow("latin letter") << 936 << QStringList{u"é"_qs} << true;
        QTest::newRow("big5") << 950 << QStringList{u"你好"_qs, u"Ab"_qs} << true;
        QTest::newRow("shift-jis") << 932 << QStringList{u"日本語"_qs, u"\\"_qs} << false;
    }
    void neverSkipsAKeyword()
    {
        QFETCH(int, codePage);
        QFETCH(QStringList, keywords);
        QFETCH(bool, ignoreCase);
        plat::setSystemCodePageForTesting(codePage);
        const auto restore = qScopeGuard([] { plat::setSystemCodePageForTesting(936); });
        testsupport::TempHome home;
        const QString dir = home.file(u"r"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        QRandomGenerator rng(20261216);
        const auto caseMixed = [&](QString s) {
            for (QChar& c : s) {
                if (c.unicode() < 0x80 && c.isLetter() && rng.bounded(2))
                    c = QChar(c.unicode() ^ 0x20);
            }
            return s;
        };
        Fixture f;
        for (int n = 0; n < 600; ++n) {
            QByteArray bytes;
            const int kind = rng.bounded(5);
            if (kind == 1)
                bytes += hex("FFFE");
            else if (kind == 2)
                bytes += hex("FEFF");
            else if (kind == 3)
                bytes += hex("EFBBBF");
            const int pieces = 1 + rng.bounded(6);
            for (int p = 0; p < pieces; ++p) {
                const QString k = caseMixed(keywords[rng.bounded(keywords.size())]);
                switch (rng.bounded(8)) {
                case 0:
                    bytes += k.toUtf8();
                    break;
                case 1:
                    bytes += plat::toSystemBytes(k);
                    break;
                case 2:
                    bytes += utf16(k, false);
                    break;
                case 3:
                    bytes += utf16(k, true);
                    break;
                case 4:
                    bytes += hex("C4E3BAC3CAC0BDE7");
                    break;
                case 5:
                    bytes += char(rng.bounded(256));
                    break;
                case 6:
                    bytes += u"纯文本 text"_qs.toUtf8();
                    break;
                default:
                    for (int i = rng.bounded(4); i >= 0; --i)
                        bytes += char(0x80 + rng.bounded(128));
                }
            }
            f.add(dir, QString::number(n), bytes);
        }
        TextReadAheadOptions options;
        options.workers = 3;
        options.skipFilesWithoutKeywords = true;
        options.keywords = keywords;
        options.ignoreCase = ignoreCase;
        int skipped = 0;
        compareFolder(f.paths, options, &skipped);
        QVERIFY(skipped > 0);
    }

    void bytesTheSystemCharsetDecodesToACharacter()
    {
        const auto& runs = detail::systemCharsetRuns();
        const auto runsOf = [&](char32_t c) {
            QList<QByteArray> out;
            for (const auto& [cp, run] : runs) {
                if (cp == c)
                    out.append(run);
            }
            return out;
        };
        QCOMPARE(runsOf(U'你'), QList<QByteArray>{hex("C4E3")});
        QVERIFY(runsOf(U'€').contains(hex("80")));
        QCOMPARE(runsOf(U'a'), QList<QByteArray>{QByteArray("a")});
        // The same runs as decoding each run by itself, for a sample of lead bytes, in this and
        // the other two-byte charsets.
        sameRunsAsDecodingEach(runs);
        if (QTest::currentTestFailed())
            return;
        for (const int codePage : {950, 932, 949, 1252}) {
            plat::setSystemCodePageForTesting(codePage);
            sameRunsAsDecodingEach(detail::systemCharsetRuns());
            plat::setSystemCodePageForTesting(936);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(u"code page %1"_qs.arg(codePage)));
        }
    }

    void keywordsTheBytesCannotShow()
    {
        TextReadAheadOptions options;
        options.skipFilesWithoutKeywords = true;
        options.workers = -1;
        for (const QString& k : {u"a\uFFFDb"_qs, u"a\r\nb"_qs, QString(QChar(0xD800)), u"a\tb"_qs}) {
            options.keywords = QStringList{u"你好"_qs, k};
            QVERIFY2(!TextReadAhead(options).skipsFilesWithoutKeywords(), qPrintable(k));
        }
        options.keywords = QStringList{u"你好"_qs, u"😀"_qs};
        QVERIFY(TextReadAhead(options).skipsFilesWithoutKeywords());
    }

    void forms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<bool>("fold");
        QTest::addColumn<bool>("holds");
        const QByteArray pad(40, '.');
        QTest::newRow("at start") << QByteArray("abcdef") << QByteArray("abc") << false << true;
        QTest::newRow("at end, long") << pad + "xyz" << QByteArray("xyz") << false << true;
        QTest::newRow("across the block") << pad.left(14) + "needle" + pad << QByteArray("needle") << false << true;
        QTest::newRow("absent") << pad + "needl" << QByteArray("needle") << false << false;
        QTest::newRow("folded") << pad + "NeEdLe" + pad << QByteArray("needle") << true << true;
        QTest::newRow("not folded") << pad + "NeEdLe" + pad << QByteArray("needle") << false << false;
        QTest::newRow("fold keeps other bytes") << pad + "@[" << QByteArray("`{") << true << false;
        QTest::newRow("longer than bytes") << QByteArray("ab") << QByteArray("abc") << false << false;
    }
    void forms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, form);
        QFETCH(bool, fold);
        QFETCH(bool, holds);
        QCOMPARE(detail::holdsAnyForm(bytes, {QByteArray("zzzz"), form}, fold), holds);
    }

    // Several forms looked for in one pass, against a plain search: forms of different lengths,
    // more forms than one pass takes, matches near the end and letters in either case.
    void formsAgainstAPlainSearch()
    {
        QRandomGenerator rng(20261217);
        const QByteArray alphabet("aAbBz\xE7\x00", 7);
        const auto randomBytes = [&](int size) {
            QByteArray b;
            for (int i = 0; i < size; ++i)
                b += alphabet[rng.bounded(alphabet.size())];
            return b;
        };
        const auto folded = [](QByteArray b) {
            for (char& c : b) {
                if (c >= 'A' && c <= 'Z')
                    c = char(c | 0x20);
            }
            return b;
        };
        int found = 0;
        for (int round = 0; round < 3000; ++round) {
            const bool fold = rng.bounded(2);
            // Short and longer byte strings: the longer are tested many positions at a time.
            const QByteArray bytes = randomBytes(rng.bounded(2) ? rng.bounded(90) : 64 + rng.bounded(200));
            std::vector<QByteArray> forms;
            for (int n = 1 + rng.bounded(7); n > 0; --n)
                forms.push_back(fold ? folded(randomBytes(1 + rng.bounded(6))) : randomBytes(1 + rng.bounded(6)));
            const QByteArray seen = fold ? folded(bytes) : bytes;
            const bool want =
                std::any_of(forms.begin(), forms.end(), [&](const QByteArray& f) { return seen.contains(f); });
            found += want;
            QVERIFY2(detail::holdsAnyForm(bytes, forms, fold) == want, bytes.toHex().constData());
        }
        QVERIFY(found > 300 && found < 2700);  // both answers are well tried
        QVERIFY(detail::holdsAnyForm("abc", {QByteArray("zzzzz"), QByteArray()}, false));
    }

    // Results come in list order whatever the workers finish first; indexes passed over are
    // dropped; a stopped or replaced folder gives nothing more, and destruction waits for the
    // workers that are still reading.
    void orderAndStop()
    {
        testsupport::TempHome home;
        const QString dir = home.file(u"o"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        Fixture f;
        for (int i = 0; i < 500; ++i)
            f.add(dir, QString::number(i), QString(u"文件 %1 "_qs).arg(i).repeated(1 + i % 7).toUtf8());
        const auto textOf = [](int i) { return QString(u"文件 %1 "_qs).arg(i).repeated(1 + i % 7); };

        TextReadAheadOptions options;
        options.workers = 4;
        TextReadAhead ahead(options);
        QCOMPARE(ahead.workerCount(), 4);
        ahead.startFolder(f.paths);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(ahead.take(i).text, textOf(i));
        QCOMPARE(ahead.take(250).text, textOf(250));
        QCOMPARE(ahead.take(100).status.read, plat::ReadStatus::Missing);  // already passed
        QCOMPARE(ahead.take(251).text, textOf(251));
        ahead.stop();
        QCOMPARE(ahead.take(252).status.read, plat::ReadStatus::Missing);

        // A new folder while the old one is read: only the new one's results.
        ahead.startFolder(f.paths);
        QCOMPARE(ahead.take(0).text, textOf(0));
        const QStringList tail = f.paths.mid(400);
        ahead.startFolder(tail);
        for (int i = 0; i < tail.size(); ++i)
            QCOMPARE(ahead.take(i).text, textOf(400 + i));
        QCOMPARE(ahead.take(tail.size()).status.read, plat::ReadStatus::Missing);

        // Destroyed with a whole folder still being read.
        auto busy = std::make_unique<TextReadAhead>(options);
        busy->startFolder(f.paths);
        QCOMPARE(busy->take(0).text, textOf(0));
        busy.reset();
    }

    // The caller's per-file step runs on the workers, after the read (with the text it may keep or
    // take) or alone; its result comes back with the file, in order.
    void fileStepRunsOnTheWorkers_data()
    {
        QTest::addColumn<bool>("readTexts");
        QTest::newRow("after the read") << true;
        QTest::newRow("without a read") << false;
    }
    void fileStepRunsOnTheWorkers()
    {
        QFETCH(bool, readTexts);
        struct Seen : FileStepResult {
            QString path;
            QString text;
            bool readable = false;
            std::thread::id thread;
        };
        testsupport::TempHome home;
        const QString dir = home.file(u"s"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        Fixture f;
        for (int i = 0; i < 200; ++i)
            f.add(dir, QString::number(i), QString(u"第%1个"_qs).arg(i).toUtf8());
        f.paths.append(dir + u"/missing"_qs);

        TextReadAheadOptions options;
        options.workers = 4;
        options.readTexts = readTexts;
        options.fileStep = [](const plat::FileRef& file, ReadAheadText& read) -> std::unique_ptr<FileStepResult> {
            auto seen = std::make_unique<Seen>();
            seen->path = file.path();
            seen->readable = read.readable();
            seen->text = std::move(read.text);
            seen->thread = std::this_thread::get_id();
            return seen;
        };
        TextReadAhead ahead(options);
        ahead.startFolder(f.paths);
        // A file whose worker lost its processor is read by the walk itself: on a busy machine a
        // few may be, never most.
        int onTheCaller = 0;
        for (int i = 0; i < f.paths.size(); ++i) {
            if (i % 50 == 0)
                QTest::qWait(20);  // the workers run ahead as far as they may
            const ReadAheadText got = ahead.take(i);
            QVERIFY(got.text.isEmpty());  // the step took it
            const auto* seen = dynamic_cast<const Seen*>(got.step.get());
            QVERIFY(seen);
            QCOMPARE(seen->path, f.paths[i]);
            onTheCaller += seen->thread == std::this_thread::get_id() ? 1 : 0;
            if (!readTexts) {
                QVERIFY(seen->text.isEmpty());
            } else if (i < 200) {
                QVERIFY(seen->readable);
                QCOMPARE(seen->text, QString(u"第%1个"_qs).arg(i));
            } else {
                QVERIFY(!seen->readable);
            }
        }
        QVERIFY2(onTheCaller <= f.paths.size() / 10, qPrintable(QString::number(onTheCaller)));
    }

    // Texts decoded ahead of a slow caller stay within the byte bound, counted before they are
    // decoded; every text still arrives whole and in order, also when the caller's file is larger
    // than the bound and when files are passed over.
    void heldTextsStayWithinTheBound()
    {
        testsupport::TempHome home;
        const QString dir = home.file(u"big"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        Fixture f;
        const auto textOf = [](int i) {
            return QString(u"第%1行，很长的文字。\n"_qs).arg(i).repeated(i == 5 ? 9000 : 3000);
        };
        for (int i = 0; i < 40; ++i)
            f.add(dir, QString::number(i), textOf(i).toUtf8());
        const qint64 fileBytes = textOf(0).toUtf8().size();

        TextReadAheadOptions options;
        options.workers = 4;
        options.maxHeldBytes = 4 * 2 * fileBytes;  // four files' texts
        TextReadAhead ahead(options);
        ahead.startFolder(f.paths);
        for (int i = 0; i < 40; i += i == 20 ? 3 : 1) {
            QTest::qWait(10);  // the workers run ahead as far as they may
            QCOMPARE(ahead.take(i).text, textOf(i));
        }
        // The bound, and one file read past it because the caller waited for it (file 5 is three
        // times the others).
        QVERIFY2(ahead.peakHeldBytes() <= options.maxHeldBytes + 3 * 2 * fileBytes,
                 qPrintable(QString::number(ahead.peakHeldBytes())));
        QVERIFY(ahead.peakHeldBytes() >= 2 * fileBytes);
    }

    // A worker held up inside a small file (its processor taken by another thread) does not hold up
    // the caller: it reads the file itself and the worker's result is dropped when it ends. A large
    // file is waited for.
    void aSmallFileAWorkerIsSlowWithIsReadAgain()
    {
        struct Seen : FileStepResult {
            QString text;
            std::thread::id thread;
        };
        testsupport::TempHome home;
        const QString dir = home.file(u"slow"_qs);
        QVERIFY(plat::makeFolderChain(dir));
        Fixture f;
        f.add(dir, u"small"_qs, "a small text");
        const QByteArray large = QByteArray("a large text\n").repeated(10000);
        f.add(dir, u"large"_qs, large);

        const std::thread::id caller = std::this_thread::get_id();
        std::mutex gateMutex;
        std::condition_variable gate;
        bool open = false;
        std::atomic<int> held{0};
        TextReadAheadOptions options;
        options.workers = 2;
        options.fileStep = [&](const plat::FileRef&, ReadAheadText& read) -> std::unique_ptr<FileStepResult> {
            if (std::this_thread::get_id() != caller) {
                ++held;
                std::unique_lock lock(gateMutex);
                gate.wait(lock, [&] { return open; });
            }
            auto seen = std::make_unique<Seen>();
            seen->text = std::move(read.text);
            seen->thread = std::this_thread::get_id();
            return seen;
        };
        const auto openGate = [&] {
            {
                std::lock_guard lock(gateMutex);
                open = true;
            }
            gate.notify_all();
        };
        TextReadAhead ahead(options);
        auto openAtLast = qScopeGuard(openGate);  // before the workers are joined
        ahead.startFolder(f.paths);
        QTRY_COMPARE(held.load(), 2);  // each worker is inside one of the two files
        // The workers go on a second from now: long after the caller has read the small file.
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            openGate();
        });
        auto joinOpener = qScopeGuard([&] { opener.join(); });

        const ReadAheadText small = ahead.take(0);
        const auto* seen = dynamic_cast<const Seen*>(small.step.get());
        QVERIFY(seen);
        QCOMPARE(seen->thread, caller);
        QCOMPARE(seen->text, u"a small text"_qs);

        const ReadAheadText got = ahead.take(1);
        seen = dynamic_cast<const Seen*>(got.step.get());
        QVERIFY(seen);
        QVERIFY(seen->thread != caller);
        QCOMPARE(seen->text, QString::fromLatin1(large));
    }

    // The files of the folders handed ahead (by walk position, from another thread) are read before
    // their folder starts (within the byte bound), and a folder started at its position gives those
    // texts; a folder that cannot be read, folders the walk passed and a stop leave no stale text
    // behind, and folders handed at or before the current position are not taken.
    void laterFoldersAreReadAhead()
    {
        testsupport::TempHome home;
        // ASCII, all of one size: a text is counted at its final size before it is decoded.
        const auto textOf = [](const QString& folder, int i) {
            return QString(u"file %2 of %1\n"_qs).arg(folder).arg(i).repeated(200);
        };
        std::map<QString, QStringList> paths;
        for (const QString& name : {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}) {
            const QString dir = home.file(name);
            QVERIFY(plat::makeFolderChain(dir));
            Fixture f;
            for (int i = 0; i < 6; ++i)
                f.add(dir, QString::number(i), textOf(name, i).toUtf8());
            paths[name] = f.paths;
        }
        const QStringList gone{home.file(u"gone/0"_qs), home.file(u"gone/1"_qs)};
        const qint64 textBytes = 2 * textOf(u"a"_qs, 0).size();

        TextReadAheadOptions options;
        options.workers = 4;
        options.maxHeldBytes = 9 * textBytes;  // folder a and half of b
        TextReadAhead ahead(options);
        ahead.startFolder(paths["a"], u"a"_qs, {1});
        // Handed from another thread, out of walk order. b comes before c: a worker may take the
        // lock between two hand-overs, and c taken first would fill the bound before b came.
        std::thread([&] {
            ahead.addFolderAhead({3}, u"b"_qs, paths["b"]);
            ahead.addFolderAhead({4}, u"c"_qs, paths["c"]);
            ahead.addFolderAhead({2}, u"gone"_qs, gone);
            ahead.addFolderAhead({1}, u"a"_qs, paths["a"]);  // the current one
        }).join();
        QVERIFY(ahead.holdsFolderAhead(u"b"_qs));
        QVERIFY(!ahead.holdsFolderAhead(u"a"_qs));
        // Files of the later folders are read while a's first is not yet taken, up to the bound (and
        // a's first file, which is read whatever the count).
        QTRY_VERIFY_WITH_TIMEOUT(ahead.peakHeldBytes() >= 9 * textBytes, 10000);
        QTest::qWait(50);
        QVERIFY2(ahead.peakHeldBytes() <= 10 * textBytes, qPrintable(QString::number(ahead.peakHeldBytes())));
        ahead.addFolderAhead({3}, u"b"_qs, paths["b"]);  // held already: what was read stays
        for (int i = 0; i < 6; ++i)
            QCOMPARE(ahead.take(i).text, textOf(u"a"_qs, i));

        // b's files are gone from the disk before b starts: what it gives was read ahead.
        for (const QString& p : paths["b"])
            QVERIFY(QFile::remove(p));
        ahead.startFolder(gone, u"gone"_qs, {2});
        for (int i = 0; i < gone.size(); ++i)
            QVERIFY(!ahead.take(i).readable());
        ahead.startFolder(QStringList(), u"empty"_qs, {2, 0});  // a folder without files before b leaves it alone
        QVERIFY(ahead.holdsFolderAhead(u"b"_qs));
        ahead.addFolderAhead({2, 0}, u"empty"_qs, paths["d"]);  // at the current position: not taken
        QVERIFY(!ahead.holdsFolderAhead(u"empty"_qs));
        ahead.startFolder(paths["b"], u"b"_qs, {3});
        int readAhead = 0;
        for (int i = 0; i < 6; ++i) {
            const ReadAheadText got = ahead.take(i);
            if (got.readable()) {
                QCOMPARE(got.text, textOf(u"b"_qs, i));
                ++readAhead;
            }
        }
        QVERIFY(readAhead >= 1);

        // A folder after c: c was passed and dropped, and is read afresh when it comes again.
        QVERIFY(ahead.holdsFolderAhead(u"c"_qs));
        ahead.startFolder(paths["d"], u"d"_qs, {5});
        QVERIFY(!ahead.holdsFolderAhead(u"c"_qs));
        QCOMPARE(ahead.take(0).text, textOf(u"d"_qs, 0));
        QVERIFY(testsupport::writeRaw(paths["c"][0], QByteArray("changed")));
        ahead.startFolder(paths["c"], u"c"_qs, {6});
        QCOMPARE(ahead.take(0).text, u"changed"_qs);

        // A folder started at a position held with other files is read afresh.
        ahead.addFolderAhead({7}, u"d"_qs, paths["d"]);
        ahead.startFolder(paths["a"], u"d"_qs, {7});
        QCOMPARE(ahead.take(0).text, textOf(u"a"_qs, 0));

        // A stop drops the folders ahead, and those handed after it until the next start.
        ahead.addFolderAhead({8}, u"d"_qs, paths["d"]);
        ahead.stop();
        QVERIFY(!ahead.holdsFolderAhead(u"d"_qs));
        QCOMPARE(ahead.take(1).status.read, plat::ReadStatus::Missing);
        ahead.addFolderAhead({9}, u"d"_qs, paths["d"]);
        QVERIFY(!ahead.holdsFolderAhead(u"d"_qs));
    }
};

QTEST_GUILESS_MAIN(TestTextReadAhead)
#include "tst_text_read_ahead.moc"
