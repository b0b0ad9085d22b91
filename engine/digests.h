#pragma once
// Message digests as hexadecimal text, over OpenSSL. The duplicate filter compares files by their
// MD5 text; the INI document keeps the SHA-1 text of its file to rewrite it only when it changed.
#include "platform/files.h"

#include <QByteArrayView>
#include <QString>

#include <array>

namespace rg_Velmora_MingLingJi {

// Algorithm identifiers as the callers name them.
inline constexpr quint32 kDigestMd5 = 0x8003;
inline constexpr quint32 kDigestSha1 = 0x8004;
inline constexpr quint32 kDigestSha256 = 0x800C;

// The digest of the bytes, two upper-case hexadecimal digits per byte. Empty when the algorithm
// is unknown or its digest is not digestLength bytes long.
QString rg_ComputeDigest(QByteArrayView block, quint32 algorithm, qint32 digestLength);
// 40 lower-case hexadecimal digits.
QString rg_GetSha1Hex(QByteArrayView block);
// 32 upper-case hexadecimal digits.
QString rg_GetMd5Hex(QByteArrayView block);

// The SHA-1 text of a text's UTF-16LE code units, as the INI document hashes its text.
QString sha1HexOfText(QStringView text);

// Digests of whole files of any size, read in chunks. hex is set (as rg_ComputeDigest prints it)
// only when the result is Ok; a file that cannot be read is reported, never digested as empty.
// An algorithm without a digest here gives Unreadable.
plat::ReadStatus digestFile(const plat::FileRef& file, quint32 algorithm, QString& hex);
// 32 upper-case hexadecimal digits, as rg_GetMd5Hex gives for the file's bytes.
inline plat::ReadStatus md5HexOfFile(const plat::FileRef& file, QString& hex)
{
    return digestFile(file, kDigestMd5, hex);
}
// The MD5 text of the file's first `bytes` bytes (of the whole file when it is shorter); hex is set
// only when the result is Ok.
plat::ReadStatus md5HexOfFileStart(const plat::FileRef& file, qint64 bytes, QString& hex);
// An MD5 text as md5HexOfFile gives it, held without an allocation of its own.
using Md5Digits = std::array<char, 32>;
// The MD5 digits of the bytes, and in start those of their first startBytes bytes (of all of them
// when they are shorter), in one pass over the bytes. False when the digest failed.
bool md5DigitsWithStart(QByteArrayView bytes, qsizetype startBytes, Md5Digits& whole, Md5Digits& start);

}  // namespace rg_Velmora_MingLingJi
