// Large texts in pieces: whatever the cuts, the pieces give exactly what the whole would.
#include "editor/text_chunks.h"
#include "platform/codepage.h"
#include "support/test_support.h"

#include <QtTest>

#include <random>

using namespace rg_Quorin_app;

namespace {

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

QByteArray gbk(const QString& text)
{
    bool ok = false;
    const QByteArray bytes = plat::encodeCharset(text, "GBK", &ok);
    if (!ok)
        qFatal("test: no GBK converter");
    return bytes;
}

}  // namespace

class tst_text_chunks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { plat::setSystemCodePageForTesting(936); }
    void cleanup() { plat::setSystemCodePageForTesting(0); }

    // Every cut of the bytes into pieces of 1 to 5 bytes: the characters come out whole and in
    // order, and the verdict and the length are those of the whole.
    // Counted per byte, sixteen or eight at a time: every length and offset against the decoder.
    void utf16UnitsOfUtf8()
    {
        const QString text = QStringLiteral("a中é\U0001F600b文\u20AC\r\n").repeated(7);
        const QByteArray utf8 = text.toUtf8();
        for (qsizetype from = 0; from < 20; ++from) {
            for (qsizetype to = from; to <= utf8.size(); to += 3) {
                const QByteArrayView piece = QByteArrayView(utf8).sliced(from, to - from);
                // Cut anywhere, the pieces' counts add up; whole characters count as decoded.
                QCOMPARE(rg_Quorin_app::utf16UnitsOfUtf8(QByteArrayView(utf8).first(from)) +
                             rg_Quorin_app::utf16UnitsOfUtf8(piece),
                         rg_Quorin_app::utf16UnitsOfUtf8(QByteArrayView(utf8).first(to)));
            }
        }
        QCOMPARE(rg_Quorin_app::utf16UnitsOfUtf8(utf8), text.size());
        QCOMPARE(rg_Quorin_app::utf16UnitsOfUtf8(QByteArray(37, 'x')), 37);
    }

    void cleanUtf8InPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("clean");
        QTest::addColumn<int>("units");
        QTest::newRow("mixed") << hex("61C3A9E4BDA0F09F988062") << true << 6;
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("long ascii") << QByteArray(40, 'a') << true << 40;
        QTest::newRow("cut at the end") << hex("61E4BD") << false << 0;
        QTest::newRow("broken continuation") << hex("E4BD41E4BDA0") << false << 0;
        QTest::newRow("stray continuation") << hex("6180") << false << 0;
        QTest::newRow("overlong") << hex("C080") << false << 0;
        QTest::newRow("surrogate") << hex("EDA080") << false << 0;
        QTest::newRow("beyond U+10FFFF") << hex("F4908080") << false << 0;
        QTest::newRow("zero byte") << QByteArray("ab\0cd", 5) << false << 0;
        QTest::newRow("lead then lead") << hex("E4E4BDA0") << false << 0;
    }
    void cleanUtf8InPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, clean);
        QFETCH(int, units);
        for (qsizetype size = 1; size <= 5; ++size) {
            CleanUtf8 check;
            QByteArray out;
            for (qsizetype i = 0; i < bytes.size(); i += size)
                check.feed(QByteArrayView(bytes).sliced(i, std::min(size, bytes.size() - i)),
                           [&](QByteArrayView piece) { out += piece; });
            QCOMPARE(check.finish(), clean);
            if (clean) {
                QCOMPARE(out, bytes);
                QCOMPARE(check.units(), qsizetype(units));
                QCOMPARE(check.ascii(), !bytes.contains(char(0xE4)) && !bytes.contains(char(0xC3)));
            } else {
                QVERIFY(bytes.startsWith(out));
            }
        }
    }

    // GBK decoded a block at a time equals decoding it whole, wherever the blocks end: characters
    // cut by a block's size, bytes that do not decode, a last character cut short, long lines.
    void systemBytesInBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lines") << hex("C4E3BAC30A610D0AC4E30AB0A1");
        QTest::newRow("no line feed") << hex("C4E3BAC3C4E3BAC3C4E3BAC3");
        QTest::newRow("undecodable") << hex("C4E3FF0AFF800A81");
        QTest::newRow("cut last character") << hex("0A0A61C4");
        QTest::newRow("euro and ascii") << hex("800A41424344450A");
        QTest::newRow("line feeds only") << hex("0A0A0A");
        QTest::newRow("empty") << QByteArray();
    }
    void systemBytesInBlocks()
    {
        QFETCH(QByteArray, bytes);
        const QString whole = plat::fromSystemBytes(bytes);
        for (const qsizetype block : {1, 2, 3, 5, 64}) {
            const Utf8Piece piece = systemBytesToUtf8(bytes, block);
            QCOMPARE(piece.bytes, whole.toUtf8());
            QCOMPARE(piece.units, whole.size());
            QCOMPARE(piece.replaced, whole.contains(QChar(QChar::ReplacementCharacter)));
        }
    }

    // Big5 decodes some pairs to the character of another pair: such bytes would not save back.
    void bytesThatDoNotEncodeBack()
    {
        plat::setSystemCodePageForTesting(950);
        for (const qsizetype block : {1, 3, 64}) {
            QVERIFY(!systemBytesToUtf8(hex("A7410AA66E"), block).inexact);
            const Utf8Piece aliased = systemBytesToUtf8(hex("A7410AA2A40A41"), block);
            QVERIFY(aliased.inexact);
            QVERIFY(!aliased.replaced);
        }
    }

    // The table decode straight into UTF-8 gives the converter's bytes, or declines and changes
    // nothing: random runs of ASCII, single high bytes and byte pairs (valid or not) in each code
    // page, and a real text of each, which it must take.
    void directDecodeMatchesTheConverter_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("leastTaken");  // runs the table decodes (random pairs are often invalid)
        for (const int cp : {936, 950, 949, 54936, 1252})
            QTest::newRow(qPrintable(QString::number(cp))) << cp << 100;
        // Shift_JIS decodes 0x5C and 0x7E as yen and overline: not ASCII, so the table is not used.
        QTest::newRow("932") << 932 << 0;
        QTest::newRow("65001") << 65001 << 1;
    }
    void directDecodeMatchesTheConverter()
    {
        QFETCH(int, codePage);
        QFETCH(int, leastTaken);
        plat::setSystemCodePageForTesting(codePage);
        std::mt19937 random{quint32(codePage)};
        int taken = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            for (int k = 0, n = 1 + int(random() % 12); k < n; ++k) {
                switch (random() % 4) {
                case 0:
                    bytes += char(0x20 + random() % 0x5F);
                    break;
                case 1:
                    bytes += char(0x80 + random() % 0x80);
                    break;
                default:
                    bytes += char(0x81 + random() % 0x7E);
                    bytes += char(0x40 + random() % 0xBF);
                    break;
                }
            }
            if (random() % 50 == 0)
                bytes.insert(int(random() % bytes.size()), '\0');
            QByteArray out("kept");
            qsizetype units = -1;
            if (plat::systemBytesToUtf8Directly(bytes, out, units)) {
                const QString text = plat::fromSystemBytes(bytes);
                QCOMPARE(out, QByteArray("kept") + text.toUtf8());
                QCOMPARE(units, text.size());
                QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
                ++taken;
            } else {
                QCOMPARE(out, QByteArray("kept"));
            }
        }
        QVERIFY2(taken >= leastTaken, qPrintable(QString::number(taken)));
        const QString text = QStringLiteral("多标签记事本 text 123，第一行。\n") + QChar(0x20AC);
        const QByteArray legacy = plat::toSystemBytes(codePage == 1252 ? QStringLiteral("Grüße, café €\n") : text);
        QByteArray out;
        qsizetype units = 0;
        if (leastTaken >= 100) {
            QVERIFY(plat::systemBytesToUtf8Directly(legacy, out, units));
            QCOMPARE(out, plat::fromSystemBytes(legacy).toUtf8());
        }
    }

    void utf8ToSystemInBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("你好\n世界 abc €\r\nx");
        QTest::newRow("lossy") << QStringLiteral("a😀\nb\n😀😀c\n");
        QTest::newRow("U+FEFF at line starts") << QStringLiteral("\uFEFFa\n\uFEFFb");
        QTest::newRow("one long line") << QStringLiteral("你好世界").repeated(5);
        QTest::newRow("empty") << QString();
    }
    void utf8ToSystemInBlocks()
    {
        QFETCH(QString, text);
        bool wholeLossy = false;
        const QByteArray whole = plat::toSystemBytes(text, &wholeLossy);
        const QByteArray utf8 = text.toUtf8();
        for (const qsizetype block : {1, 2, 4, 64}) {
            bool lossy = !wholeLossy;
            QCOMPARE(utf8ToSystemBytes(utf8, lossy, block), whole);
            QCOMPARE(lossy, wholeLossy);
        }
    }

    // A large legacy text goes into the box as it is read, a piece of whole lines at a time: a line
    // longer than a piece read, a last line without its line feed and bytes that do not decode come
    // out as the whole file decodes. The box is never shown (no line is laid out).
    void largeLegacyTextAsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<bool>("crlf");
        const QByteArray lines = gbk(QStringLiteral("你好，世界 abc €\n").repeated(120000));  // 2 MB
        const QByteArray longLine = gbk(QStringLiteral("多标签记事本 ").repeated(300000));    // 3.9 MB
        const QByteArray tail = gbk(QStringLiteral("最后一行"));
        QTest::newRow("long line, last line open") << lines + longLine + "\r\n" + lines + tail << false << true;
        QByteArray broken = longLine;
        broken.insert(broken.size() / 2, "\x81 ");
        QTest::newRow("undecodable in a long line") << lines + broken + "\n" + tail << true << false;
    }
    void largeLegacyTextAsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, undecodable);
        QFETCH(bool, crlf);
        QVERIFY(bytes.size() >= LargeTextBytes);
        testsupport::TempFolder folder;
        const QString path = folder.file(QStringLiteral("large.txt"));
        QVERIFY(testsupport::writeRaw(path, bytes));
        rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1 box;
        int pieces = 0;
        const LargeTextLoad load = loadLargeText(&box, path, QString(), -1, [&] { ++pieces; });
        QCOMPARE(int(load.outcome), int(LargeTextLoad::Outcome::Loaded));
        QCOMPARE(load.encoding, QStringLiteral("GBK"));
        const QString text = plat::fromSystemBytes(bytes);
        QVERIFY(box.text() == text);
        QCOMPARE(qsizetype(load.units), text.size());
        QCOMPARE(load.bytes, qint64(bytes.size()));
        QCOMPARE(load.undecodable, undecodable);
        QCOMPARE(load.breaks.crlf, crlf);
        QVERIFY(load.breaks.lf);
        QVERIFY2(pieces > 2, qPrintable(QString::number(pieces)));  // told while it read
    }

    // A CR at the end of one piece and an LF at the start of the next are one Windows break.
    void lineBreaksAcrossPieces_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("lf");
        QTest::addColumn<bool>("cr");
        QTest::newRow("split pair") << QByteArrayList{"a\r", "\nb"} << true << true << true;
        QTest::newRow("pair inside") << QByteArrayList{"a\r\nb", "c"} << true << true << true;
        QTest::newRow("cr then text") << QByteArrayList{"a\r", "b\n"} << false << true << true;
        QTest::newRow("lf only") << QByteArrayList{"a\n", "", "\n"} << false << true << false;
        QTest::newRow("none") << QByteArrayList{"ab", "c"} << false << false << false;
    }
    void lineBreaksAcrossPieces()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, crlf);
        QFETCH(bool, lf);
        QFETCH(bool, cr);
        LineBreaksSeen seen;
        for (const QByteArray& piece : pieces)
            seen.feed(piece);
        QCOMPARE(seen.crlf, crlf);
        QCOMPARE(seen.lf, lf);
        QCOMPARE(seen.cr, cr);
    }
};

QTEST_MAIN(tst_text_chunks)
#include "tst_text_chunks.moc"
