/*
 * Keeps pictures, transparent colours and SVG sources in lists that share one index. rg_SetImage
 * grows the lists, renders through the icon cache and records the source; rg_ResizeAll sends each
 * index back through it with no new source, so the recorded one is rendered at the new size. The
 * largest width and height are refreshed after rendering unless the caller asks to skip that.
 */
#include "controls/image_group.h"

#include "platform/ui/canvas.h"
#include "util/ui/icon_cache.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;

qint32 rg_VelmoraTuPianZu::rg_SetImage(qint32 index, qint32 resourceId, const QByteArray& source, qint32 width,
                                       qint32 height, bool inPixels, bool skipMaxUpdate)
{
    if ((width == 0 && height == 0) || index < 0)
        return -1;
    // One size of 0 takes the other's value, so 16 and 0 render at 16 x 16.
    if (width == 0)
        width = height;
    if (height == 0)
        height = width;
    if (index >= rg_Bitmaps.size()) {
        rg_Bitmaps.resize(index + 1);
        rg_ImageTransparentColors.resize(index + 1, 0);
    }
    // Owners may have changed the lists by hand: every one of them reaches the index.
    if (index >= rg_ImageTransparentColors.size())
        rg_ImageTransparentColors.resize(index + 1, 0);
    if (index >= rg_SourceData.size())
        rg_SourceData.resize(index + 1);

    QByteArray data = source;
    // Only the source is stored here; the picture at this index and the maximum sizes stay as they
    // were.
    if (width == -1 || height == -1) {
        if (data.isEmpty())
            data = svgResourceBytes(resourceId);
        rg_SourceData[index] = data;
        return index;
    }
    // Nothing new was given, so the recorded source is rendered again. An index without one keeps
    // its present picture.
    if (resourceId == 0 && data.isEmpty()) {
        if (rg_SourceData[index].isEmpty())
            return index;
        data = rg_SourceData[index];
    }
    const QByteArray picture = rg_RenderSvgIconCached(resourceId, data, width, height, 0, inPixels, 0);
    rg_Bitmaps[index] = plat::ui::imageFromBytes(picture);
    rg_ImageTransparentColors[index] = 0;
    rg_SourceData[index] = data;
    if (!skipMaxUpdate)
        rg_UpdateMaxSize();
    return index;
}

QImage rg_VelmoraTuPianZu::rg_GetImage(qint32 index) const
{
    if (index < 0 || index >= rg_Bitmaps.size())
        return QImage();
    return rg_Bitmaps[index];
}

void rg_VelmoraTuPianZu::rg_ResizeAll(qint32 width, qint32 height, bool inPixels)
{
    // The maximum update is skipped per image and done once after the loop, which saves a pass
    // over the whole list for each picture.
    for (qint32 i = 0; i < qint32(rg_SourceData.size()); ++i)
        rg_SetImage(i, 0, QByteArray(), width, height, inPixels, true);
    rg_UpdateMaxSize();
}

void rg_VelmoraTuPianZu::rg_UpdateMaxSize()
{
    rg_MaxWidth = 0;
    rg_MaxHeight = 0;
    for (const QImage& bitmap : rg_Bitmaps) {
        // A fixed size replaces the picture's own: heights 16 and 24 with rg_FixedHeight 20 give
        // 20. An empty list gives 0 even then.
        rg_MaxHeight = std::max(rg_MaxHeight, rg_FixedHeight != 0 ? rg_FixedHeight : qint32(bitmap.height()));
        rg_MaxWidth = std::max(rg_MaxWidth, rg_FixedWidth != 0 ? rg_FixedWidth : qint32(bitmap.width()));
    }
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
