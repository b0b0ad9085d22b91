#include "util/ui/icon_cache.h"

#include "config/content_hash.h"
#include "config/ui_caches.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/svg_kit.h"
#include "util/path_commands.h"
#include "util/ui/dpi_commands.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>

// Outside any namespace, as the resource initialiser requires.
static void initSvgIconResources() { Q_INIT_RESOURCE(svg_icons); }

namespace rg_Velmora_MingLingJi {

namespace {

struct RecordPlace {
    qsizetype data = 0;
    quint32 length = 0;
};

struct CacheState {
    bool loaded = false;
    qint32 loadHash = 0;
    qsizetype loadSize = 0;
    bool repair = false;  // the file had a damaged tail that the block left out
    QHash<QByteArray, RecordPlace> index;
    std::function<void()> inputBoxCloser;
};

CacheState& state()
{
    static CacheState s;
    return s;
}

quint32 u32At(const QByteArray& b, qsizetype p)
{
    quint32 v;
    std::memcpy(&v, b.constData() + p, 4);
    return qFromLittleEndian(v);
}
qint32 i32At(const QByteArray& b, qsizetype p) { return qint32(u32At(b, p)); }

void appendI32(QByteArray& b, qint32 v)
{
    const quint32 le = qToLittleEndian(quint32(v));
    b.append(reinterpret_cast<const char*>(&le), 4);
}

// Whether the image bytes at p look like a picture of that format and size.
bool looksLikeImage(const QByteArray& b, qsizetype p, quint32 length, qint32 width, qint32 height, qint32 format)
{
    const auto* d = reinterpret_cast<const unsigned char*>(b.constData() + p);
    if (format == plat::ui::SvgBmp) {
        return length >= 26 && d[0] == 'B' && d[1] == 'M' && u32At(b, p + 2) == length;
    }
    if (format == plat::ui::SvgTga) {
        return length >= 18 && (d[2] == 2 || d[2] == 10) && (d[12] | (d[13] << 8)) == width &&
               (d[14] | (d[15] << 8)) == height;
    }
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length < 24 || std::memcmp(d, png, 8) != 0)
        return false;
    const auto be = [&](int at) { return qint32((d[at] << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3]); };
    return be(16) == width && be(20) == height;
}

// The record at p: its key length (16 or 20) when it is whole and plausible, else 0. A
// background field is present only when not 0, so the record tells by its image bytes where
// they begin; an empty image is told by where the next record begins.
int recordKeyLength(const QByteArray& b, qsizetype p)
{
    const qsizetype size = b.size();
    if (p + 20 > size)
        return 0;
    const quint32 length = u32At(b, p);
    const qint32 width = i32At(b, p + 8), height = i32At(b, p + 12), format = i32At(b, p + 16);
    const bool fitsPlain = qsizetype(length) <= size - (p + 20);
    const bool fitsWithBackground = p + 24 <= size && i32At(b, p + 20) != 0 && qsizetype(length) <= size - (p + 24);
    if (length > 0) {
        if (fitsPlain && looksLikeImage(b, p + 20, length, width, height, format))
            return 16;
        if (fitsWithBackground && looksLikeImage(b, p + 24, length, width, height, format))
            return 20;
        return 0;
    }
    // A record may begin at next: the end, the zero length of another empty image (a
    // background is never 0, so a zero word after a 16-byte key is no background), or a whole
    // picture record. Runs of empty images of any length are read this way without looking
    // further ahead.
    const auto nextIsSound = [&](qsizetype next) {
        if (next == size)
            return true;
        if (next + 4 > size)
            return false;
        return u32At(b, next) == 0 || recordKeyLength(b, next) != 0;
    };
    if (fitsPlain && nextIsSound(p + 20))
        return 16;
    if (fitsWithBackground && nextIsSound(p + 24))
        return 20;
    return 0;
}

void indexRecord(const QByteArray& block, qsizetype p, int keyLength)
{
    const QByteArray key = block.mid(p + 4, keyLength);
    CacheState& s = state();
    if (!s.index.contains(key))  // the first record of a key answers, as the lookup always did
        s.index.insert(key, RecordPlace{p + 4 + keyLength, u32At(block, p)});
}

void ensureLoaded()
{
    CacheState& s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    QByteArray file;
    if (plat::readOwnFile(iconCacheFilePath(), file) != plat::ReadStatus::Ok)
        file.clear();
    qsizetype p = 0;
    while (p < file.size()) {
        const int keyLength = recordKeyLength(file, p);
        if (keyLength == 0)
            break;  // a damaged or cut tail: dropped
        indexRecord(file, p, keyLength);
        p += 4 + keyLength + qsizetype(u32At(file, p));
    }
    s.repair = p < file.size();
    file.truncate(p);
    rg_SvgIconCacheBlob = file;
    s.loadHash = contentHash31(rg_SvgIconCacheBlob);
    s.loadSize = rg_SvgIconCacheBlob.size();
}

// Readable by the owner only, as everything in the program folder.
bool writeCacheFile(const QByteArray& block)
{
    return plat::makeProgramFolder() && plat::writeFileSafely(plat::OwnPath(iconCacheFilePath()), block, true);
}

}  // namespace

QString iconCacheFilePath() { return plat::joinPath(plat::programFolder(), QStringLiteral("velmora.svgs")); }

QByteArray svgResourceBytes(qint32 resourceId)
{
    static bool initialised = false;
    if (!initialised) {
        initSvgIconResources();
        initialised = true;
    }
    QFile file(QStringLiteral(":/svg/%1.svg").arg(resourceId));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QSize svgIconPixelSize(qint32 width, qint32 height, bool unscaled)
{
    if (unscaled)
        return QSize(width, height);
    const double factor = libraryScaleFactor();
    return QSize(qint32(std::trunc(width * factor)), qint32(std::trunc(height * factor)));
}

QByteArray rg_RenderSvgIconCached(qint32 resourceId, QByteArray& source, qint32 width, qint32 height, qint32 format,
                                  bool unscaled, qint32 background)
{
    ensureLoaded();
    if (source.isEmpty())
        source = svgResourceBytes(resourceId);
    const QSize pixels = svgIconPixelSize(width, height, unscaled);
    width = pixels.width();
    height = pixels.height();
    QByteArray key;
    key.reserve(20);
    appendI32(key, contentHash31(source));
    appendI32(key, width);
    appendI32(key, height);
    appendI32(key, format);
    if (background != 0)
        appendI32(key, background);

    CacheState& s = state();
    const auto hit = s.index.constFind(key);
    if (hit != s.index.constEnd())
        return rg_SvgIconCacheBlob.mid(hit->data, qsizetype(hit->length));

    const QByteArray image = plat::ui::renderSvg(source, width, height, background, format);
    const qsizetype start = rg_SvgIconCacheBlob.size();
    appendI32(rg_SvgIconCacheBlob, qint32(image.size()));
    rg_SvgIconCacheBlob.append(key);
    rg_SvgIconCacheBlob.append(image);
    s.index.insert(key, RecordPlace{start + 4 + key.size(), quint32(image.size())});
    return image;
}

QByteArray rg_RenderSvgResourceIcon(qint32 resourceId, qint32 width, qint32 height, bool unscaled)
{
    QByteArray source;
    return rg_RenderSvgIconCached(resourceId, source, width, height, 0, unscaled, 0);
}

QImage resourceIconImage(qint32 resourceId, qint32 width, qint32 height, bool unscaled)
{
    return plat::ui::imageFromBytes(rg_RenderSvgResourceIcon(resourceId, width, height, unscaled));
}

void rg_SaveIconCacheAndCloseInputBox()
{
    CacheState& s = state();
    const qint32 hash = contentHash31(rg_SvgIconCacheBlob);
    // The size tells of an addition even when the 31-bit hash happens to stay the same.
    if (hash != s.loadHash || rg_SvgIconCacheBlob.size() != s.loadSize || s.repair) {
        s.loadHash = hash;
        s.loadSize = rg_SvgIconCacheBlob.size();
        s.repair = false;
        if (!rg_SvgIconCacheBlob.isEmpty())
            writeCacheFile(rg_SvgIconCacheBlob);  // a failed write is not reported: the old file stays
    }
    if (s.inputBoxCloser)
        s.inputBoxCloser();
}

void setSharedInputBoxCloser(std::function<void()> closer) { state().inputBoxCloser = std::move(closer); }

void resetIconCacheForTesting()
{
    CacheState& s = state();
    s.loaded = false;
    s.loadHash = 0;
    s.loadSize = 0;
    s.repair = false;
    s.index.clear();
    rg_SvgIconCacheBlob.clear();
}

}  // namespace rg_Velmora_MingLingJi
