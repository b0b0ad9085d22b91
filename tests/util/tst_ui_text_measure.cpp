// Text measuring: the cache key, the partitions of the text-size cache, multi-line measuring, the
// estimate and the shortening to a width.
#include "config/content_hash.h"
#include "config/ui_caches.h"
#include "platform/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/scale.h"
#include "util/ui/text_measure.h"

#include <QFontMetrics>
#include <QTest>

using namespace rg_Velmora_MingLingJi;

namespace {

// Checks text measuring against QFontMetrics, or against fixed numbers where the width is only
// estimated. One control is created once and shared by the test functions, while the cache is
// emptied before each function or data row, so partition numbers start again at 0. The cache tests
// then follow a text from its key, through the font description that picks a partition, to the
// stored width or height. The estimate and the shortening are driven by data rows, with expected
// results worked out by hand or checked by rules.
const QString kDefault = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");

// The index and both tables have to be emptied together: the index gives a description's position
// in the tables, so an entry left behind would point at a table that is gone.
void clearTextSizeCache()
{
    rg_TextSizeFontIndex.rg_ClearEntries();
    rg_TextWidthTables.clear();
    rg_TextHeightTables.clear();
}

// The reference width, taken from the widget's current font without touching the cache. A test
// that changes the font therefore changes this value too.
int advance(const QWidget& w, const QString& text) { return QFontMetrics(w.font()).horizontalAdvance(text); }

}  // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function, and
// around each row where a matching _data() function exists.
class TestUiTextMeasure : public QObject {
    Q_OBJECT

    plat::ui::Control m_control;

private Q_SLOTS:
    void initTestCase()
    {
        m_control.setFontDescription(kDefault);
        m_control.createWindow(nullptr, 0, 0, 200, 50, 0, plat::ui::Control::Units::Pixels);
    }
    void init() { clearTextSizeCache(); }
    // A scale factor set by one estimate() row, such as 1.5, must not reach the next test.
    void cleanup() { plat::ui::setScaleFactorForTesting(0); }

    void cacheKey()
    {
        QCOMPARE(rg_TextCacheKey(QString()), qint64(0));
        // "ab": bytes 61 00 62 00; s = ((97 * 31 + 0) * 31 + 3 * 98) * 31 + 0 = 2898841; the
        // content hash 4 * 5 + 0x00620061 = 6422645; key = 4 * s + hash.
        QCOMPARE(rg_TextCacheKey(QStringLiteral("ab")), qint64(4) * 2898841 + 6422645);
        QCOMPARE(contentHash31(QStringView(u"ab")), 6422645);
        // Long texts wrap without trouble and stay distinct.
        const QString longA(100000, QLatin1Char('a'));
        // The two strings are built separately, so equal keys show that the key depends on the
        // content and not on the buffer.
        QCOMPARE(rg_TextCacheKey(longA), rg_TextCacheKey(QString(100000, QLatin1Char('a'))));
        QVERIFY(rg_TextCacheKey(longA) != rg_TextCacheKey(longA + QLatin1Char('a')));
    }

    void cachedSizesArePartitionedByFontDescription()
    {
        const int h1 = rg_GetCachedTextHeight(&m_control, rg_TextHeightSample, kDefault);
        // The trailing space is deliberate: it names the same font but is a different string,
        // which is enough to open a second partition.
        const int h2 =
            rg_GetCachedTextHeight(&m_control, rg_TextHeightSample, QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0 "));
        QCOMPARE(h1, QFontMetrics(m_control.font()).height());
        QCOMPARE(h2, h1);  // measured in the control's font both times, kept apart
        QCOMPARE(rg_TextWidthTables.size(), size_t(2));
        QCOMPARE(rg_TextHeightTables.size(), size_t(2));
        // Every miss fills both tables of its partition.
        QCOMPARE(rg_TextWidthTables[0].size(), 1);
        QCOMPARE(rg_TextWidthTables[0].value(rg_TextCacheKey(rg_TextHeightSample)),
                 advance(m_control, rg_TextHeightSample));

        // The width query turns an empty description into the default one; the height query
        // keeps the empty one as a partition of its own.
        QString description;
        QCOMPARE(rg_GetCachedTextWidth(&m_control, QStringLiteral("abc"), description),
                 advance(m_control, QStringLiteral("abc")));
        QCOMPARE(description, kDefault);
        // Still two: the width of "abc" went into partition 0, which the default description had
        // already opened.
        QCOMPARE(rg_TextWidthTables.size(), size_t(2));
        rg_GetCachedTextHeight(&m_control, QStringLiteral("abc"), QString());
        QCOMPARE(rg_TextWidthTables.size(), size_t(3));
        // Partitions are numbered from 0 in order of first use; the two spellings of the default
        // hold 0 and 1, so the empty description gets 2.
        QCOMPARE(rg_TextSizeFontIndex.value(QString()), 2);
    }

    void aHitAnswersFromTheCache()
    {
        QString description = kDefault;
        const int before = rg_GetCachedTextWidth(&m_control, QStringLiteral("缓存"), description);
        const QFont saved = m_control.font();
        QFont big = saved;
        big.setPixelSize(saved.pixelSize() * 3);
        // Only the font changes, not the description, so the lookup still finds the old partition
        // and its old width.
        m_control.setFont(big);
        QCOMPARE(rg_GetCachedTextWidth(&m_control, QStringLiteral("缓存"), description), before);
        // A new text misses the cache and is measured in the tripled font, which shows that the
        // unchanged width above came from the cache.
        QVERIFY(rg_GetCachedTextWidth(&m_control, QStringLiteral("缓存2"), description) > before * 2);
        // The control outlives this test, so the font has to be put back for the ones that follow.
        m_control.setFont(saved);
    }

    void aControlWithoutWindowMeasuresZeroAndCachesNothing()
    {
        plat::ui::Control later;
        later.setFontDescription(kDefault);
        QString description = kDefault;
        QCOMPARE(rg_GetCachedTextWidth(&later, QStringLiteral("label"), description), 0);
        QCOMPARE(rg_GetCachedTextHeight(&later, QStringLiteral("label"), description), 0);
        // Partition 0 exists but holds nothing. A stored 0 would be returned as a hit below, once
        // the window exists and the text has a real width.
        QCOMPARE(rg_TextWidthTables[0].size(), 0);
        later.createWindow(nullptr, 0, 0, 10, 10, 0, plat::ui::Control::Units::Pixels);
        QCOMPARE(rg_GetCachedTextWidth(&later, QStringLiteral("label"), description),
                 advance(later, QStringLiteral("label")));
    }

    void multiLineMeasure()
    {
        // The old entry and the -1 total show which outputs are overwritten; the two lists of
        // sizes are only appended to.
        QStringList lines{QStringLiteral("stale")};
        QList<qint32> widths, heights;
        qint32 total = -1;
        const int gap = 3;
        const qint32 widest = rg_MeasureMultiLineText(&m_control, QString(), lines, widths, heights, total, gap,
                                                      QStringLiteral("a\r\n\r\nwide line\nx\r\n"));
        // The text is split at "\r\n" only, and the one at the end adds no empty fourth line.
        QCOMPARE(lines, QStringList({"a", "", "wide line\nx"}));  // a lone "\n" breaks nothing
        const int lineHeight = QFontMetrics(m_control.font()).height();
        QCOMPARE(heights, QList<qint32>({lineHeight, lineHeight, lineHeight}));
        QCOMPARE(widths[1], advance(m_control, QStringLiteral("字")));  // the empty line's sample
        QCOMPARE(widths[2], advance(m_control, QStringLiteral("wide line\nx")));
        QCOMPARE(widest, widths[2]);
        // Gaps lie between lines, so three lines have two of them: 3 * lineHeight + 6.
        QCOMPARE(total, 3 * lineHeight + 2 * gap);
        QCOMPARE(rg_TextSizeFontIndex.size(), 1);  // the empty description became the default

        rg_MeasureMultiLineText(&m_control, kDefault, lines, widths, heights, total, gap, QString());
        QVERIFY(lines.isEmpty());
        QCOMPARE(total, 0);
        QCOMPARE(widths.size(), 3);  // appended to, never emptied
    }

    void estimate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("expected");
        // Bytes times cell width times 0.6 times scale, with the fraction cut off. Size 11 has a
        // cell of 14.5, so 10 x 14.5 x 0.6 = 87.
        QTest::newRow("10 bytes, 11 pt") << QStringLiteral("0123456789") << 11 << 1.0 << 87;
        QTest::newRow("scale 1.5") << QStringLiteral("0123456789") << 11 << 1.5 << 130;      // 130.5 truncated
        QTest::newRow("CJK counts two bytes") << QStringLiteral("字字") << 11 << 1.0 << 34;  // 4 x 14.5 x 0.6
        QTest::newRow("empty") << QString() << 11 << 1.0 << 0;
        // Characters Big5 lacks count as under GBK.
        QTest::newRow("simplified") << QStringLiteral("时间筛选") << 13 << 1.0 << 79;         // 8 x 16.5 x 0.6
        QTest::newRow("mixed") << QStringLiteral("长度a筛选") << 11 << 1.0 << 78;             // 9 x 14.5 x 0.6
        // 2 x 14.5 x 0.6 = 17.4, cut to 17. Counting each half of the surrogate pair as a two-byte
        // character would give 34.
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << 11 << 1.0 << 17;  // two cells
    }
    void estimate()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(double, factor);
        QFETCH(int, expected);
        plat::ui::setScaleFactorForTesting(factor);
        // The same under every locale's code page.
        for (const int codePage : {950, 1252, 936}) {
            plat::setSystemCodePageForTesting(codePage);
            QCOMPARE(rg_EstimateTextWidth(text, size, 0.6), expected);
        }
    }

    void uncachedWidthEstimatesVeryLongTexts()
    {
        QCOMPARE(rg_MeasureTextWidth(&m_control, QStringLiteral("abc"), 11), advance(m_control, QStringLiteral("abc")));
        const QString huge(6000, QLatin1Char('m'));
        QCOMPARE(rg_MeasureTextWidth(&m_control, huge, 11), rg_EstimateTextWidth(huge, 11, 0.6));
        // Neither the measured nor the estimated call may open a partition; init() left none.
        QCOMPARE(rg_TextWidthTables.size(), size_t(0));
    }

    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("ellipsis");
        QTest::addColumn<bool>("shortened");
        QTest::addColumn<QString>("expected");  // "*" when only the rules are checked
        QTest::newRow("fits") << QStringLiteral("short") << 1000 << 0 << false << QStringLiteral("short");
        // The ellipsis (10) exceeds the limit (5), so not even the dots fit: the text becomes
        // empty and the result is false.
        QTest::newRow("ellipsis wider than room") << QStringLiteral("some text") << 5 << 10 << false << QString();
        // 7 - 7 leaves no room for any character, so only the dots remain, and this counts as
        // shortened.
        QTest::newRow("shortened to nothing") << QStringLiteral("abcdef") << 7 << 7 << true << QStringLiteral("..");
        QTest::newRow("long caption") << QStringLiteral("一个相当长的文件名，需要被截短才能显示在单元格里.txt") << 120
                                      << 0 << true << QStringLiteral("*");
        QTest::newRow("latin") << QStringLiteral("The quick brown fox jumps over the lazy dog") << 90 << 0 << true
                               << QStringLiteral("*");
    }
    void shortening()
    {
        QFETCH(QString, text);
        QFETCH(int, maxWidth);
        QFETCH(int, ellipsis);
        QFETCH(bool, shortened);
        QFETCH(QString, expected);
        // The call rewrites text in place, so the rules below need a copy to compare with.
        const QString original = text;
        QCOMPARE(rg_TruncateTextToWidth(&m_control, text, maxWidth, ellipsis, 11), shortened);
        if (expected != QStringLiteral("*")) {
            QCOMPARE(text, expected);
            return;
        }
        QVERIFY(text.endsWith(QStringLiteral("..")));
        const QString head = text.chopped(2);
        QVERIFY(original.startsWith(head));
        // These rows pass 0 as the ellipsis width, yet the dots' measured width still has to be
        // kept free.
        const int room = maxWidth - advance(m_control, QStringLiteral(".."));
        QVERIFY(advance(m_control, head) <= room);
        // Two more characters must overflow the room, so the cut may stop at most one character
        // before the longest head that fits.
        QVERIFY(advance(m_control, original.left(head.size() + 2)) > room);  // not cut far too short
    }
};

// The macro creates the application object before the test object, which matters because the test
// object holds a widget as a member.
QTEST_MAIN(TestUiTextMeasure)
#include "tst_ui_text_measure.moc"
