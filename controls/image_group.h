#pragma once
// An indexed list of small images (tab icons, combo-box item icons), each kept as its SVG source
// and as a picture rendered from it, so the whole list can be rendered again at another size
// when the owner's font changes. GUI thread only.
#include <QByteArray>
#include <QImage>
#include <QList>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraTuPianZu {
public:
    qint32 rg_MaxWidth = 0;
    qint32 rg_MaxHeight = 0;
    // The three lists grow together; an index without image holds a null picture.
    QList<QImage> rg_Bitmaps;
    // Per index the colour drawn transparent; 0 or -1 none.
    QList<qint32> rg_ImageTransparentColors;
    qint32 rg_FixedWidth = 0;
    qint32 rg_FixedHeight = 0;
    QList<QByteArray> rg_SourceData;

    // Renders the source (or the built-in icon resourceId when the source is empty) at
    // width x height (design pixels times the scale factor unless inPixels) into the index. A
    // width or height of -1 only records the source. Returns the index; -1 when both sizes are 0
    // (or the index is negative).
    qint32 rg_SetImage(qint32 index, qint32 resourceId, const QByteArray& source, qint32 width, qint32 height,
                       bool inPixels, bool skipMaxUpdate);
    // A copy of the picture; null outside the list.
    QImage rg_GetImage(qint32 index) const;
    // Renders every stored source again at the new size.
    void rg_ResizeAll(qint32 width, qint32 height, bool inPixels);
    void rg_UpdateMaxSize();
    qint32 count() const { return qint32(rg_Bitmaps.size()); }
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
