/*
 * Checks that a text is split into lines by a single separator, given by the caller or chosen from
 * the text when none is given. Each table row holds a text, a separator, the expected lines and
 * the separator that ended each of them, and one loop reads the row to its end. The two remaining
 * tests cover a reader without a text and a reader given a new text partway through the old one.
 */
#include "engine/line_reader.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestLineReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ends");  // the separator that ended each line
        const QString crlf = "\r\n";
        QTest::newRow("final separator adds no line") << "a\r\nb\r\n"
                                                      << "" << QStringList{"a", "b"} << QStringList{crlf, crlf};
        QTest::newRow("empty line kept") << "a\r\n\r\nb"
                                         << "" << QStringList{"a", "", "b"} << QStringList{crlf, crlf, ""};
        // An empty text gives no line at all, whereas the lone separator in the last row gives one
        // empty line.
        QTest::newRow("empty text") << ""
                                    << "" << QStringList{} << QStringList{};
        QTest::newRow("no separator") << "abc"
                                      << "" << QStringList{"abc"} << QStringList{""};
        // Without a CR LF in the text, CR is chosen before LF, so the LF stays inside the second
        // line.
        QTest::newRow("CR without CR LF") << "a\rb\nc"
                                          << "" << QStringList{"a", "b\nc"} << QStringList{"\r", ""};
        QTest::newRow("LF only") << "a\nb"
                                 << "" << QStringList{"a", "b"} << QStringList{"\n", ""};
        // Taken literally, the given CR LF would not be found here and the text would stay one
        // line.
        QTest::newRow("CR LF given means choose") << "a\nb" << crlf << QStringList{"a", "b"} << QStringList{"\n", ""};
        QTest::newRow("CR LF wins over CR") << "a\rb\r\nc"
                                            << "" << QStringList{"a\rb", "c"} << QStringList{crlf, ""};
        QTest::newRow("comma") << "x,,y,"
                               << "," << QStringList{"x", "", "y"} << QStringList{",", ",", ","};
        QTest::newRow("separator is case-sensitive") << "aXbxc"
                                                     << "x" << QStringList{"aXb", "c"} << QStringList{"x", ""};
        QTest::newRow("only a separator") << "\n"
                                          << "" << QStringList{""} << QStringList{"\n"};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ends);
        rg_VelmoraDouRuYiHangLei reader;
        reader.rg_SetText(text, separator);
        QStringList gotLines, gotEnds;
        while (reader.lastIndex() >= reader.position()) {
            // No separator has this value, so a read that does not report how its line ended shows
            // up in the comparison.
            QString end = "unset";
            gotLines << reader.rg_ReadLine(&end);
            gotEnds << end;
            // Ends the test if a read does not advance; n characters make at most n + 1 lines.
            QVERIFY(gotLines.size() <= text.size() + 1);
        }
        QCOMPARE(gotLines, lines);
        QCOMPARE(gotEnds, ends);
        QVERIFY(reader.atEnd());
        // Reading after the end keeps giving empty lines and leaves the reader as it was.
        const rg_VelmoraDouRuYiHangLei before = reader;
        QString end = "unset";
        QCOMPARE(reader.rg_ReadLine(&end), QString());
        QCOMPARE(end, QStringLiteral("unset"));
        QVERIFY(reader == before);
    }

    void readerWithoutTextIsAtItsEnd()
    {
        rg_VelmoraDouRuYiHangLei reader;
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.rg_ReadLine(), QString());
        QVERIFY(reader.atEnd());
    }

    void setTextRestarts()
    {
        rg_VelmoraDouRuYiHangLei reader;
        reader.rg_SetText("a,b", ",");
        QCOMPARE(reader.rg_ReadLine(), QStringLiteral("a"));
        // "b" is still unread here. The comma must not carry over to the new text, for which CR LF
        // is chosen.
        reader.rg_SetText("c\r\nd");
        QCOMPARE(reader.separator(), QStringLiteral("\r\n"));
        QCOMPARE(reader.rg_ReadLine(), QStringLiteral("c"));
        // The offset where the separator begins: 1 in "c\r\nd", not 3, where "d" starts.
        QCOMPARE(reader.lineEnd(), 1);
        QCOMPARE(reader.rg_ReadLine(), QStringLiteral("d"));
        QVERIFY(reader.atEnd());
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "tst_line_reader.moc"
