/*
 * Checks the HTML stripper, its tag name reader and its range merging. Stripping is tested with
 * fixed rows and then with random markup against a slow model that spells out where a tag ends; a
 * large text guards the running time. The functions under test change their arguments in place, so
 * the tests pass copies or local variables and compare those afterwards. The range tests cover
 * sorting and merging on bare numbers, the same merging that shows in the rows where neighbouring
 * removals give a single replacement.
 */
#include "engine/html_strip.h"

#include <QtTest>

#include <random>

using namespace rg_Velmora_MingLingJi;

namespace {

// Takes the text by value because the stripper edits it in place. With the defaults, all complete
// tags go and nothing is put in their place.
QString strip(QString text, const QString& remove = {}, const QString& keep = {}, const QString& elements = {},
              const QString& replacement = {})
{
    rg_StripHtmlTags(text, remove, keep, elements, replacement, 0);
    return text;
}

// The tag scan written out step by step as the stripper is meant to behave (all tags removed),
// searching ">" by ">" from every "<": the model that the linear scan must agree with.
QString stripAllByModel(const QString& text)
{
    QString out;
    qsizetype position = 0;
    qsizetype copied = 0;
    for (;;) {
        const qsizetype s = text.indexOf(QLatin1Char('<'), position);
        if (s < 0)
            break;
        // The anchor is the latest "<" seen so far. A ">" closes the tag when no newer "<" stands
        // between it and the anchor; otherwise the anchor moves on to that newer "<" and the
        // search continues after this ">".
        qsizetype anchor = s;
        qsizetype firstEnd = -1;
        qsizetype from = s + 1;
        qsizetype end = -1;
        for (;;) {
            const qsizetype g = text.indexOf(QLatin1Char('>'), from);
            if (g < 0) {
                // No ">" settled the matter, so the tag ends at the first one met. In "1<a<b>2"
                // the ">" at 5 belongs to the "<" at 3, not to the one at 1, and no other follows:
                // the end is 6 and "12" remains. Without a single ">" this is still -1.
                end = firstEnd;
                break;
            }
            // Cannot be -1, since the "<" at s lies before g.
            const qsizetype z = text.lastIndexOf(QLatin1Char('<'), g);
            if (z == anchor) {
                end = g + 1;
                break;
            }
            if (firstEnd < 0)
                firstEnd = g + 1;
            anchor = z;
            from = g + 1;
        }
        // No ">" follows this "<", so none follows a later one either. The rest is plain text and
        // is copied by the return.
        if (end < 0)
            break;
        out += text.mid(copied, s - copied);
        copied = end;
        position = end;
    }
    return out + text.mid(copied);
}

}  // namespace

class TestHtmlStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void strip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all tags") << "a<b>c</b>d"
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "acd";
        QTest::newRow("no closing >") << "a<b"
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "a<b";
        QTest::newRow("tail without >") << "x<i>y<z"
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "xy<z";
        // The ">" at 13 closes the inner "<" at 11, so the anchor moves there. The ">" at 15 has
        // no newer "<" before it and ends the whole tag at 16.
        QTest::newRow("tag inside a tag") << "1<a title='<b>'>2"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "12";
        QTest::newRow("two < then one >") << "1<a<b>2"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "12";
        // The stray "<" at 2 takes in everything up to the end of "<b>", the first ">" met. "</b>"
        // is then removed as a tag of its own.
        QTest::newRow("stray < before tags") << "x < y <b>z</b>."
                                             << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "x z.";
        // The script element goes with its content, and the ordinary tag pass still removes the p
        // tags while keeping their text.
        QTest::newRow("element with content") << "a<script>x<y></script>b<p>c</p>"
                                              << ""
                                              << ""
                                              << "script"
                                              << ""
                                              << "abc";
        QTest::newRow("element, case of the text") << "a<SCRIPT type=1>x</Script>B"
                                                   << ""
                                                   << ""
                                                   << "script"
                                                   << ""
                                                   << "aB";
        // Names from the text are matched without regard to case, but the list is taken as written
        // and has to be in lower case. "Script" matches nothing here, so the tags go as ordinary
        // tags and the content stays. The remove list behaves alike, as the "BR" row shows.
        QTest::newRow("element name with capitals") << "a<script>x</script>"
                                                    << ""
                                                    << ""
                                                    << "Script"
                                                    << ""
                                                    << "ax";
        // Without a closing tag there is no element to cut, so the opening tag alone is removed.
        QTest::newRow("element without close") << "a<style>x"
                                               << ""
                                               << ""
                                               << "style"
                                               << ""
                                               << "ax";
        // The div covers [1,20) and the span [7,28). They overlap without nesting and merge into
        // [1,28), which leaves one replacement. The "-1" switches off the removal of single tags,
        // so the elements are tested alone.
        QTest::newRow("nested elements merge") << "1<div>2<span>3</div>4</span>5"
                                               << "-1"
                                               << ""
                                               << "div,span"
                                               << "_"
                                               << "1_5";
        QTest::newRow("remove list") << "a<br>b<BR/>c<p>d</p>"
                                     << "br"
                                     << ""
                                     << ""
                                     << ""
                                     << "abc<p>d</p>";
        QTest::newRow("remove list in capitals") << "a<br>b"
                                                 << "BR"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "a<br>b";
        // Entries are trimmed and the blank one is skipped; it must not turn the list into "remove
        // everything", so "<p>" stays.
        QTest::newRow("remove list trimmed") << "a<br>b<hr>c<p>"
                                             << " br , ,hr "
                                             << ""
                                             << ""
                                             << ""
                                             << "abc<p>";
        // With a keep list the other tags go. The kept ones stay exactly as written, attributes
        // and capitals included.
        QTest::newRow("keep list") << "<p class=x>a<b>b</b></P>"
                                   << ""
                                   << "p"
                                   << ""
                                   << ""
                                   << "<p class=x>ab</P>";
        QTest::newRow("replacement") << "a<b>c<i>d"
                                     << ""
                                     << ""
                                     << ""
                                     << " "
                                     << "a c d";
        // "<b>" is [1,4) and "<i>" is [4,7). Ranges that touch count as one, so a single space is
        // put in, not two.
        QTest::newRow("touching tags merge") << "a<b><i>c"
                                             << ""
                                             << ""
                                             << ""
                                             << " "
                                             << "a c";
        QTest::newRow("-1 and no elements") << "a<b>c"
                                            << "-1"
                                            << ""
                                            << ""
                                            << ""
                                            << "a<b>c";
        QTest::newRow("no markup") << "plain 文本"
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "plain 文本";
    }
    void strip()
    {
        QFETCH(QString, text);
        QFETCH(QString, remove);
        QFETCH(QString, keep);
        QFETCH(QString, elements);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        // Inside the class, strip means the test slot without parameters, so the helper needs the
        // leading colons.
        QCOMPARE(::strip(text, remove, keep, elements, replacement), expected);
    }

    void scanAgreesWithTheModel()
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> len(0, 40);
        std::uniform_int_distribution<int> pick(0, 4);
        // "<" stands twice to make stray and nested openers frequent. The bounds of pick must
        // follow the length of this string.
        const QString alphabet = QStringLiteral("<>ab<");
        for (int round = 0; round < 3000; ++round) {
            QString text;
            for (int i = len(rng); i > 0; --i)
                text += alphabet[pick(rng)];
            QCOMPARE(::strip(text), stripAllByModel(text));
        }
    }

    // Stray "<" in front of well-formed tags must not make the scan quadratic: a quadratic scan of
    // this text runs for hours and the test program's time limit ends it.
    void strayOpenersStayLinear()
    {
        QString text;
        for (int i = 0; i < 200000; ++i)
            text += QStringLiteral("<<a>");
        // The model is left out for the full text: it walks to the end from each group, which for
        // 200000 groups comes to about 20 billion steps. The 4000 units below are 1000 whole
        // groups, about half a million steps.
        QCOMPARE(::strip(text), QString());
        QCOMPARE(::strip(text.left(4000) + QStringLiteral("x")),
                 stripAllByModel(text.left(4000) + QStringLiteral("x")));
    }

    void tagName_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        // The slash of a closing tag is not part of the name. In the other rows a slash, a blank,
        // a line break, ">" or the end of the string ends it, so a blank right after "<" leaves an
        // empty name.
        QTest::newRow("closing") << "</p>"
                                 << "p";
        QTest::newRow("self-closing") << "<br/>"
                                      << "br";
        QTest::newRow("attributes") << "<a href=\"x/y\">"
                                    << "a";
        QTest::newRow("line break") << "<td\r\nclass=x>"
                                    << "td";
        QTest::newRow("space after <") << "< b>"
                                       << "";
        QTest::newRow("no >") << "<img"
                              << "img";
    }
    void tagName()
    {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        rg_GetTagName(tag);
        QCOMPARE(tag, name);
    }

    void ranges()
    {
        // The three lists run in parallel: entry i of each describes the same range. Sorting must
        // move them together, and a dropped range must take its third value along.
        QList<qint32> starts{9, 0, 4, 4, 20, 12};
        QList<qint32> lengths{2, 2, 1, 3, 1, 3};
        QList<qint32> third{90, 0, 40, 41, 200, 120};
        rg_SortAndMergeRanges(starts, lengths, &third);
        // [0,2) alone; [4,7) wins over [4,5); [9,11) and [12,15) stay apart; [20,21) alone.
        QCOMPARE(starts, (QList<qint32>{0, 4, 9, 12, 20}));
        QCOMPARE(lengths, (QList<qint32>{2, 3, 2, 3, 1}));
        // 41 belongs to [4,7), the longer of the two ranges starting at 4; 40 went with [4,5).
        QCOMPARE(third, (QList<qint32>{0, 41, 90, 120, 200}));

        // The third list may be omitted. Unit 4 is covered by no range, so the results [0,4) and
        // [5,12) stay apart.
        QList<qint32> s2{5, 0, 3, 8};
        QList<qint32> l2{3, 3, 1, 4};
        rg_SortAndMergeRanges(s2, l2);
        // [0,3) touches [3,4), which touches nothing; [5,8) touches [8,12).
        QCOMPARE(s2, (QList<qint32>{0, 5}));
        QCOMPARE(l2, (QList<qint32>{4, 7}));

        // [1,3) lies inside [0,10). The merged end must be the larger one, 10; taking the end of
        // the last range would shrink it to 3. The starts are already in ascending order.
        QList<qint32> s3{0, 1};
        QList<qint32> l3{10, 2};
        rg_MergeOverlappingRanges(s3, l3);
        QCOMPARE(s3, QList<qint32>{0});
        QCOMPARE(l3, QList<qint32>{10});
    }
};

QTEST_GUILESS_MAIN(TestHtmlStrip)
#include "tst_html_strip.moc"
