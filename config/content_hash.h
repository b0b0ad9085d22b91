#pragma once
// The 31-bit content hash that tells whether a settings value, a measured text or the icon cache
// changed: h = length; h = h*5 + each little-endian 32-bit word; h = h*5 + each remaining byte;
// result h & 0x7FFFFFFF (0 for no bytes). Arithmetic wraps at 32 bits.
#include <QByteArray>
#include <QString>

namespace rg_Velmora_MingLingJi {

qint32 contentHash31(const void* data, qsizetype length);
inline qint32 contentHash31(const QByteArray& bytes) { return contentHash31(bytes.constData(), bytes.size()); }
// Over the text's UTF-16LE bytes.
inline qint32 contentHash31(QStringView text) { return contentHash31(text.utf16(), text.size() * 2); }

}  // namespace rg_Velmora_MingLingJi
