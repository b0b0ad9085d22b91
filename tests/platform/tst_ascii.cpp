/*
 * Checks ASCII-only case folding, case-insensitive search and hex digit values against text that
 * mixes ASCII with letters a full Unicode fold would change. The search test is table-driven: Qt
 * Test runs find() once for each row of find_data(), and a row holds the expected results of a
 * forward and a backward search in the same text.
 */
#include "platform/ascii.h"

#include <QtTest>

class TestAscii : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only A-Z fold: letters beyond ASCII (full-width, Greek, dotted I) keep their case.
    void folding()
    {
        // The characters @, [, ` and { sit directly beside A-Z and a-z in ASCII, so a range check
        // that is off by one would change them.
        QCOMPARE(plat::toLowerAscii(u"AbZ@[`{ ÄΣＡİ"), QStringLiteral("abz@[`{ ÄΣＡİ"));
        QCOMPARE(plat::toUpperAscii(u"aBz@[`{ äσａı"), QStringLiteral("ABZ@[`{ äσａı"));
        QVERIFY(plat::equalsAsciiNoCase(u"Utf-8", u"UTF-8"));
        QVERIFY(!plat::equalsAsciiNoCase(u"ä", u"Ä"));
        QVERIFY(!plat::equalsAsciiNoCase(u"ab", u"abc"));
    }

    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("backwardEnd");
        QTest::addColumn<int>("backward");
        QTest::newRow("case") << "xxHeLLo"
                              << "hello" << 0 << 2 << 7 << 2;
        // Matches start at 0 and 2. Forward from 1 finds 2; backwards, the match at 2 would end at
        // 4, past the limit of 3, so 0 is the answer.
        QTest::newRow("from past the first") << "abAB"
                                             << "ab" << 1 << 2 << 3 << 0;
        QTest::newRow("negative from") << "ab"
                                       << "B" << -5 << 1 << 2 << 1;
        QTest::newRow("absent") << "abc"
                                << "abd" << 0 << -1 << 3 << -1;
        QTest::newRow("longer than text") << "ab"
                                          << "abc" << 0 << -1 << 2 << -1;
        QTest::newRow("non-ASCII exact only") << "ÄäA"
                                              << "ä" << 0 << 1 << 3 << 1;
        QTest::newRow("empty needle") << "ab"
                                      << "" << 1 << 1 << 2 << 2;
        QTest::newRow("empty needle past the end") << "ab"
                                                   << "" << 3 << -1 << 2 << 2;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, from);
        QFETCH(int, forward);
        QFETCH(int, backwardEnd);
        QFETCH(int, backward);
        QCOMPARE(plat::indexOfAsciiNoCase(text, needle, from), qsizetype(forward));
        QCOMPARE(plat::lastIndexOfAsciiNoCase(text, needle, backwardEnd), qsizetype(backward));
    }

    void hexDigits()
    {
        const QString digits = QStringLiteral("0123456789abcdefABCDEF");
        // Index 16 is 'A', and 16 - 6 gives 10, the same value as 'a' at index 10.
        for (qsizetype i = 0; i < digits.size(); ++i)
            QCOMPARE(plat::hexDigitValue(digits[i].unicode()), i < 16 ? int(i) : int(i - 6));
        for (char16_t c : {u'g', u'G', u'/', u':', u'@', u'`', u' ', u'０', char16_t(0xFF21)})
            QCOMPARE(plat::hexDigitValue(c), -1);
    }
};

QTEST_GUILESS_MAIN(TestAscii)
#include "tst_ascii.moc"
