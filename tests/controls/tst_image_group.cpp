// The image group (rendering by index, growth of its lists, re-rendering at another size, the
// largest size) and the item record's equality.
#include "controls/image_group.h"
#include "controls/item_record.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/icon_cache.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

// Fills image groups by index and compares the returned index, the rendered size, the recorded
// source and the maximum size. A test builds its own group on the stack, so no pictures carry over
// from one test to the next. The temporary home and the scale factor are shared; init() puts the
// scale back to 1.0 before each test and data row, because some of them change it.
class TestImageGroup : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }
    void init() { plat::ui::setScaleFactorForTesting(1.0); }

    // A side given as 0 takes the length of the other, so 0 by 16 becomes 16 by 16. The scale
    // applies unless the size is in pixels: 16 at 1.5 gives 24, or stays 16.
    void setImageRendersAtTheSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("inPixels");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("height only") << 0 << 16 << false << 1.0 << QSize(16, 16);
        QTest::newRow("width only") << 12 << 0 << false << 1.0 << QSize(12, 12);
        QTest::newRow("both") << 20 << 10 << false << 1.0 << QSize(20, 10);
        QTest::newRow("scaled") << 16 << 16 << false << 1.5 << QSize(24, 24);
        QTest::newRow("pixels are not scaled") << 16 << 16 << true << 1.5 << QSize(16, 16);
    }
    void setImageRendersAtTheSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, inPixels);
        QFETCH(double, scale);
        QFETCH(QSize, size);
        plat::ui::setScaleFactorForTesting(scale);
        rg_VelmoraTuPianZu group;
        // With empty bytes the picture comes from the resource number, and the call returns the
        // index it filled.
        QCOMPARE(group.rg_SetImage(0, 520, QByteArray(), width, height, inPixels, false), 0);
        QCOMPARE(group.rg_GetImage(0).size(), size);
        QCOMPARE(group.rg_MaxWidth, size.width());
        QCOMPARE(group.rg_MaxHeight, size.height());
        QCOMPARE(group.rg_SourceData[0], rg_Velmora_MingLingJi::svgResourceBytes(520));
    }

    // A refused call returns -1 before the lists grow, so even index 2 leaves the count at 0.
    // Reading an index outside the list gives a null image.
    void nothingForZeroSizeOrNegativeIndex()
    {
        rg_VelmoraTuPianZu group;
        QCOMPARE(group.rg_SetImage(2, 520, QByteArray(), 0, 0, true, false), -1);
        QCOMPARE(group.rg_SetImage(-1, 520, QByteArray(), 16, 16, true, false), -1);
        QCOMPARE(group.count(), 0);
        QVERIFY(group.rg_SourceData.isEmpty());
        QVERIFY(group.rg_GetImage(0).isNull());
        QVERIFY(group.rg_GetImage(-1).isNull());
    }

    // Filling index 3 of an empty group creates entries 0 to 3; the three before it hold a null
    // image, an empty source and colour 0.
    void listsGrowTogether()
    {
        rg_VelmoraTuPianZu group;
        QCOMPARE(group.rg_SetImage(3, 0, rg_Velmora_MingLingJi::svgResourceBytes(521), 16, 16, true, false), 3);
        QCOMPARE(group.count(), 4);
        QCOMPARE(group.rg_ImageTransparentColors, QList<qint32>({0, 0, 0, 0}));
        QCOMPARE(group.rg_SourceData.size(), 4);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(group.rg_GetImage(i).isNull());
            QVERIFY(group.rg_SourceData[i].isEmpty());
        }
        QCOMPARE(group.rg_GetImage(3).size(), QSize(16, 16));
        QCOMPARE(group.rg_MaxWidth, 16);
        // Rendering an index again resets its transparent colour.
        group.rg_ImageTransparentColors[3] = 0x00FF00;
        // No bytes and no resource number are given, so the picture is rendered from the source
        // recorded by the first call. The last argument, true here, leaves the maximum alone.
        QCOMPARE(group.rg_SetImage(3, 0, QByteArray(), 8, 8, true, true), 3);
        QCOMPARE(group.rg_ImageTransparentColors[3], 0);
        QCOMPARE(group.rg_GetImage(3).size(), QSize(8, 8));
        QCOMPARE(group.rg_MaxWidth, 16);  // the maximum was not updated
        // The maximum is computed afresh from the current images, so it can also shrink, here from
        // 16 to 8.
        group.rg_UpdateMaxSize();
        QCOMPARE(group.rg_MaxWidth, 8);
        // An index without source and without resource keeps what it has.
        QCOMPARE(group.rg_SetImage(1, 0, QByteArray(), 8, 8, true, false), 1);
        QVERIFY(group.rg_GetImage(1).isNull());
    }

    // A side of -1 records the source without rendering, which leaves the image null and the
    // maximum at 0 until rg_ResizeAll() supplies a size.
    void recordedSourcesRenderOnResize()
    {
        rg_VelmoraTuPianZu group;
        QCOMPARE(group.rg_SetImage(0, 520, QByteArray(), -1, 16, false, false), 0);
        QCOMPARE(group.rg_SetImage(1, 0, rg_Velmora_MingLingJi::svgResourceBytes(522), 16, -1, false, false), 1);
        QVERIFY(group.rg_GetImage(0).isNull());
        QVERIFY(group.rg_GetImage(1).isNull());
        QCOMPARE(group.rg_MaxWidth, 0);
        QVERIFY(!group.rg_SourceData[0].isEmpty());
        // A picture given by hand has no source: a resize keeps it.
        group.rg_Bitmaps.append(QImage(30, 5, QImage::Format_ARGB32));
        // The colour list is extended by hand along with the bitmaps, while the source list is
        // not.
        group.rg_ImageTransparentColors.append(0);
        group.rg_ResizeAll(20, 20, true);
        QCOMPARE(group.rg_GetImage(0).size(), QSize(20, 20));
        QCOMPARE(group.rg_GetImage(1).size(), QSize(20, 20));
        QCOMPARE(group.rg_GetImage(2).size(), QSize(30, 5));
        // The width comes from the 30 by 5 picture and the height from the rendered ones, as both
        // maxima are taken separately.
        QCOMPARE(group.rg_MaxWidth, 30);
        QCOMPARE(group.rg_MaxHeight, 20);
        plat::ui::setScaleFactorForTesting(2.0);
        group.rg_ResizeAll(10, 12, false);
        QCOMPARE(group.rg_GetImage(1).size(), QSize(20, 24));
        QCOMPARE(group.rg_MaxHeight, 24);
    }

    void fixedSizesCountForEveryImage()
    {
        rg_VelmoraTuPianZu group;
        group.rg_FixedWidth = 20;
        group.rg_UpdateMaxSize();
        QCOMPARE(group.rg_MaxWidth, 0);  // no image yet
        group.rg_SetImage(2, 520, QByteArray(), 16, 16, true, false);
        // The fixed width of 20 replaces the image's 16, while the height, with no fixed value
        // set, still comes from the image.
        QCOMPARE(group.rg_MaxWidth, 20);
        QCOMPARE(group.rg_MaxHeight, 16);
        group.rg_FixedWidth = 8;
        group.rg_FixedHeight = 40;
        group.rg_UpdateMaxSize();
        // A fixed size below the image's own also wins: 8 replaces 16, so it is not a lower bound.
        QCOMPARE(group.rg_MaxWidth, 8);
        QCOMPARE(group.rg_MaxHeight, 40);
    }

    void itemRecordsCompareEveryMember()
    {
        rg_VelmoraXiangMu a;
        a.rg_ItemText = QStringLiteral("Abc");
        a.rg_ItemValue = 5;
        a.rg_ItemIcon = -1;
        a.rg_ItemExtra = 7;
        a.rg_ItemState = 2;
        rg_VelmoraXiangMu b = a;
        QVERIFY(a == b);
        b.rg_ItemText = QStringLiteral("abc");
        QVERIFY(!(a == b));
        // Starting again from an equal copy makes the state the sole difference in the next
        // comparison.
        b = a;
        b.rg_ItemState = 0;
        QVERIFY(!(a == b));
        QCOMPARE(rg_VelmoraXiangMu().rg_ItemIcon, 0);
    }
};

QTEST_MAIN(TestImageGroup)
#include "tst_image_group.moc"
