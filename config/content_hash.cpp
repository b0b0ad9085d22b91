/*
 * Folds a byte block into a non-negative number in one pass, seeded by the length cut to 32 bits.
 */
#include "config/content_hash.h"

#include <cstring>

namespace rg_Velmora_MingLingJi {

qint32 contentHash31(const void* data, qsizetype length)
{
    if (length <= 0)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    quint32 h = quint32(length);
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        // Little-endian words whatever the alignment of the data.
        const quint32 w = quint32(p[i]) | quint32(p[i + 1]) << 8 | quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24;
        h = h * 5 + w;
    }
    // Up to three bytes remain: for the two bytes 01 02 alone, h goes 2, 11, 57.
    for (; i < length; ++i)
        h = h * 5 + p[i];
    return qint32(h & 0x7FFFFFFFu);
}

}  // namespace rg_Velmora_MingLingJi
