#include "platform/paths.h"

#include <QStringDecoder>

#include <cstring>

namespace plat {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it does not decode.
int validSequenceLength(const unsigned char* s, qsizetype n, qsizetype i, char32_t& cp)
{
    const unsigned char b0 = s[i];
    int len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char b = s[i + k];
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool isEscapedUnit(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (u < 0xDC80 || u > 0xDCFF)
        return false;
    // A low surrogate that completes a pair is a real character, not an escape.
    return !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}

}  // namespace

QString pathFromBytes(const char* bytes, qsizetype n)
{
    QString out;
    appendPathFromBytes(out, bytes, n);
    return out;
}

void appendPathFromBytes(QString& out, const char* bytes, qsizetype n)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    // Never more units than bytes: write in place, then cut to what was written.
    const qsizetype old = out.size();
    out.resize(old + n);
    char16_t* d = reinterpret_cast<char16_t*>(out.data()) + old;
    char16_t* const begin = d;
    qsizetype i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            *d++ = s[i++];
            continue;
        }
        char32_t cp;
        const int len = validSequenceLength(s, n, i, cp);
        if (len == 0) {
            *d++ = char16_t(0xDC00 + s[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            *d++ = QChar::highSurrogate(cp);
            *d++ = QChar::lowSurrogate(cp);
        } else {
            *d++ = char16_t(cp);
        }
        i += len;
    }
    out.resize(old + (d - begin));
}

QByteArray pathToBytes(QStringView path)
{
    QByteArray out;
    pathToBytes(path, out);
    if (out.isEmpty())
        return {};
    return out;
}

void pathToBytes(QStringView path, QByteArray& out)
{
    // Written straight into the buffer (every file call converts its path): a UTF-16 unit gives
    // at most 3 bytes, a surrogate pair 4 for its two units.
    const qsizetype n = path.size();
    out.resize(n * 3);
    char* d = out.data();
    qsizetype i = 0;
    // Most paths are plain ASCII: four units at a time while each is below 0x80 and none is zero.
    for (const char16_t* units = path.utf16(); i + 4 <= n; i += 4, d += 4) {
        quint64 word;
        std::memcpy(&word, units + i, 8);
        if ((word & 0xFF80FF80FF80FF80ULL) != 0 ||
            ((word - 0x0001000100010001ULL) & ~word & 0x8000800080008000ULL) != 0)
            break;
        d[0] = char(word);
        d[1] = char(word >> 16);
        d[2] = char(word >> 32);
        d[3] = char(word >> 48);
    }
    for (; i < n; ++i) {
        const char16_t u = path[i].unicode();
        if (u < 0x80) {
            // No file name holds a NUL byte; cut there, the path would name another file. Such a
            // path names none: the empty result makes every file call fail.
            if (Q_UNLIKELY(u == 0)) {
                out.resize(0);
                return;
            }
            *d++ = char(u);
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(u, path[i + 1].unicode());
            ++i;
        } else if (isEscapedUnit(path, i)) {
            *d++ = char(u - 0xDC00);
            continue;
        } else if (QChar::isSurrogate(u)) {
            cp = 0xFFFD;  // a lone surrogate cannot name a file; never produced by pathFromBytes
        }
        if (cp < 0x800) {
            *d++ = char(0xC0 | (cp >> 6));
            *d++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *d++ = char(0xE0 | (cp >> 12));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        } else {
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        }
    }
    out.truncate(d - out.constData());
}

namespace {

// The GBK reading of a name's bytes; false when a byte does not decode, a character is cut off at
// the end or a code maps to private use (a code the charset leaves undefined, which would show
// as an empty box).
bool gbkReading(const QByteArray& bytes, QString& out)
{
    // A fresh decoder each time: resetting one does not clear the error a previous name left.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    out = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == QChar::ReplacementCharacter || (u >= 0xE000 && u <= 0xF8FF))
            return false;
        if (u == u'/' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(QChar::ReplacementCharacter);
    }
    return true;
}

void appendShownComponent(QString& out, QStringView component)
{
    if (!hasEscapedBytes(component)) {
        out.append(component);
        return;
    }
    QString gbk;
    if (gbkReading(pathToBytes(component), gbk)) {
        out.append(gbk);
        return;
    }
    for (qsizetype i = 0; i < component.size(); ++i)
        out.append(isEscapedUnit(component, i) ? QChar(QChar::ReplacementCharacter) : component[i]);
}

QString shownWithEscapes(QStringView path)
{
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (;;) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        appendShownComponent(out, path.sliced(start, end - start));
        if (end == path.size())
            break;
        out.append(u'/');
        start = end + 1;
    }
    return out;
}

}  // namespace

QString displayPath(QStringView path) { return hasEscapedBytes(path) ? shownWithEscapes(path) : path.toString(); }

QString displayPath(const QString& path) { return hasEscapedBytes(path) ? shownWithEscapes(path) : path; }

QString shownInMessage(QStringView path)
{
    // A path of a few long names still shows whole; of a deeper one the end says most (its last
    // folders and the name). Only the ends are converted: a path deep in a tree may be hundreds of
    // kilobytes long.
    constexpr qsizetype kWhole = 600, kHead = 200, kTail = 300;
    if (path.size() <= kWhole)
        return displayPath(path);
    qsizetype head = kHead, tail = path.size() - kTail;
    if (path[head - 1].isHighSurrogate())
        --head;
    if (path[tail].isLowSurrogate())
        ++tail;
    // A name whose bytes the cut splits shows U+FFFD for the bytes cut off from it.
    return displayPath(path.first(head)) + QStringLiteral("…") + displayPath(path.sliced(tail));
}

bool hasEscapedBytes(QStringView path)
{
    const QChar* d = path.data();
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i)
        if (char16_t(d[i].unicode() - 0xDC80) < 0x80 && isEscapedUnit(path, i))
            return true;
    return false;
}

QString parentPath(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return path.size() > 1 ? QStringLiteral("/") : QString();
    return path.left(slash).toString();
}

QString joinPath(QStringView folder, QStringView name)
{
    if (folder.isEmpty())
        return name.toString();
    const bool folderEnds = folder.endsWith(u'/');
    const bool nameStarts = name.startsWith(u'/');
    if (folderEnds && nameStarts)
        name = name.mid(1);
    QString out;
    if (folderEnds || nameStarts || name.isEmpty()) {
        out.reserve(folder.size() + name.size());
        out.append(folder);
        out.append(name);
        return out;
    }
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    out.append(u'/');
    out.append(name);
    return out;
}

}  // namespace plat
