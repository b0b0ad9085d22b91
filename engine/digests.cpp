/*
 * Turns bytes, text and file contents into hexadecimal digests through OpenSSL's EVP contexts. The
 * general path starts a context, feeds it and finishes it; a null context or an empty text carries
 * a failure back, which the file functions turn into a read status. The paired MD5 function
 * instead keeps its contexts per thread and gets two digests from one pass by copying the context
 * halfway.
 */
#include "engine/digests.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace rg_Velmora_MingLingJi {

namespace {

// Fetched once: an explicit fetch spares OpenSSL a name lookup on every file.
const EVP_MD* digestFor(quint32 algorithm)
{
    // The first call fetches all three, whichever one is asked for. Static initialisation is
    // thread-safe, so workers may arrive together. A failed fetch stays null and then looks like
    // an unknown algorithm to the callers.
    static const EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static const EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static const EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    switch (algorithm) {
    case kDigestMd5:
        return md5;
    case kDigestSha1:
        return sha1;
    case kDigestSha256:
        return sha256;
    default:
        return nullptr;
    }
}

struct CtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

Ctx startDigest(quint32 algorithm)
{
    const EVP_MD* md = digestFor(algorithm);
    if (!md)
        return {};
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return {};
    return ctx;
}

// Finalises the context, which then needs a new init before it can take more data. A byte 0xA3
// becomes the digits A and 3.
QString finishDigest(EVP_MD_CTX* ctx)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out, &len) != 1)
        return {};
    static const char digits[] = "0123456789ABCDEF";
    QString hex(qsizetype(len) * 2, Qt::Uninitialized);
    QChar* d = hex.data();
    for (unsigned int i = 0; i < len; ++i) {
        *d++ = QLatin1Char(digits[out[i] >> 4]);
        *d++ = QLatin1Char(digits[out[i] & 15]);
    }
    return hex;
}

}  // namespace

QString rg_ComputeDigest(QByteArrayView block, quint32 algorithm, qint32 digestLength)
{
    const EVP_MD* md = digestFor(algorithm);
    // The length is checked before any hashing: MD5 passes with 16 and is refused with 20.
    if (!md || EVP_MD_get_size(md) != digestLength)
        return {};
    Ctx ctx = startDigest(algorithm);
    if (!ctx || EVP_DigestUpdate(ctx.get(), block.data(), size_t(block.size())) != 1)
        return {};
    return finishDigest(ctx.get());
}

QString rg_GetSha1Hex(QByteArrayView block) { return rg_ComputeDigest(block, kDigestSha1, 20).toLower(); }

QString rg_GetMd5Hex(QByteArrayView block) { return rg_ComputeDigest(block, kDigestMd5, 16); }

QString sha1HexOfText(QStringView text)
{
    // The size is counted in bytes, two per UTF-16 unit, without a terminator: "AB" hashes four
    // bytes.
    return rg_GetSha1Hex(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

plat::ReadStatus digestFile(const plat::FileRef& file, quint32 algorithm, QString& hex)
{
    hex.clear();
    Ctx ctx = startDigest(algorithm);
    if (!ctx)
        return plat::ReadStatus::Unreadable;
    bool failed = false;
    // 256 KiB chunks stay in the cache between read() and the digest.
    const plat::ReadStatus status = plat::readFileInChunks(file, 256 * 1024, [&](QByteArrayView chunk) {
        // Returning false ends the read. The flag is tested again below, so a digest cut short is
        // not finished as if it were complete.
        failed = EVP_DigestUpdate(ctx.get(), chunk.data(), size_t(chunk.size())) != 1;
        return !failed;
    });
    if (status != plat::ReadStatus::Ok)
        return status;
    if (failed || (hex = finishDigest(ctx.get())).isEmpty())
        return plat::ReadStatus::Unreadable;
    return plat::ReadStatus::Ok;
}

plat::ReadStatus md5HexOfFileStart(const plat::FileRef& file, qint64 bytes, QString& hex)
{
    hex.clear();
    QByteArray start;
    const plat::ReadStatus status =
        plat::readFileInChunks(file, qsizetype(std::max<qint64>(bytes, 1)), [&](QByteArrayView chunk) {
            // Chunks may be shorter than asked for, so they are collected and the last one is
            // trimmed: with 4096 wanted and 1000 in hand, at most 3096 more are taken.
            start.append(chunk.first(std::min<qsizetype>(chunk.size(), qsizetype(bytes - start.size()))));
            return start.size() < bytes;
        });
    if (status == plat::ReadStatus::Ok)
        hex = rg_GetMd5Hex(start);
    return status;
}

bool md5DigitsWithStart(QByteArrayView bytes, qsizetype startBytes, Md5Digits& whole, Md5Digits& start)
{
    // Kept per thread: every small file of a duplicate search would otherwise make and free two.
    struct Contexts {
        Ctx main{EVP_MD_CTX_new()};
        Ctx copy{EVP_MD_CTX_new()};
    };
    thread_local Contexts c;
    const auto finish = [](EVP_MD_CTX* ctx, Md5Digits& out) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx, digest, &len) != 1 || len * 2 != out.size())
            return false;
        static const char digits[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < len; ++i) {
            out[2 * i] = digits[digest[i] >> 4];
            out[2 * i + 1] = digits[digest[i] & 15];
        }
        return true;
    };
    const EVP_MD* md = digestFor(kDigestMd5);
    const qsizetype head = std::clamp<qsizetype>(startBytes, 0, bytes.size());
    // The init also resets what an earlier call left in the reused context.
    if (!md || !c.main || !c.copy || EVP_DigestInit_ex(c.main.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(c.main.get(), bytes.data(), size_t(head)) != 1)
        return false;
    // With startBytes 4096, a 1000-byte input ends here and both results are the same digest; a
    // 10000-byte input goes on with the remaining 5904.
    if (head == bytes.size()) {
        if (!finish(c.main.get(), start))
            return false;
        whole = start;
        return true;
    }
    // Finishing ends a context, so the copy is finished for the start while the main one goes on
    // to the rest. A failure here can leave start filled, so the outputs count only when the
    // result is true.
    return EVP_MD_CTX_copy_ex(c.copy.get(), c.main.get()) == 1 && finish(c.copy.get(), start) &&
           EVP_DigestUpdate(c.main.get(), bytes.data() + head, size_t(bytes.size() - head)) == 1 &&
           finish(c.main.get(), whole);
}

}  // namespace rg_Velmora_MingLingJi
