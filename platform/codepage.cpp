#include "platform/codepage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <cstdlib>

namespace plat {

namespace {

std::atomic<int> g_testCodePage{0};

int codePageFromLocale()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    QByteArray locale;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (locale.startsWith("zh_TW") || locale.startsWith("zh_HK"))
        return 950;
    if (locale.startsWith("ja"))
        return 932;
    if (locale.startsWith("ko"))
        return 949;
    return 936;
}

}  // namespace

int systemCodePage()
{
    if (const int cp = g_testCodePage.load(std::memory_order_relaxed))
        return cp;
    static const int cp = codePageFromLocale();
    return cp;
}

void setSystemCodePageForTesting(int codePage) { g_testCodePage.store(codePage, std::memory_order_relaxed); }

QByteArray charsetForCodePage(int codePage)
{
    switch (codePage) {
    case 936:
        return "GBK";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 54936:
        return "GB18030";
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        return {};
    }
}

QByteArray systemCharset() { return charsetForCodePage(systemCodePage()); }

bool isKnownCharset(const QByteArray& charset)
{
    if (charset.isEmpty())
        return false;
    return QStringDecoder(charset.constData()).isValid();
}

QByteArray encodeCharset(QStringView text, const QByteArray& charset, bool* ok, bool* lossy)
{
    if (lossy)
        *lossy = false;
    QStringEncoder encoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (charset.isEmpty() || !encoder.isValid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    // Some converters (ISO-2022-KR under Qt 6.4 with ICU 72) crash on an empty text; it has no bytes anyway.
    if (text.isEmpty())
        return {};
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;
    // Some characters are missing from the charset. Converters differ in what they put in their
    // place, so rebuild the bytes character by character with "?" for each missing one.
    if (lossy)
        *lossy = true;
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder one(charset.constData(), QStringConverter::Flag::Stateless);
        const QByteArray enc = one.encode(text.mid(i, len));
        if (one.hasError())
            out.append('?');
        else
            out.append(enc);
        i += len - 1;
    }
    return out;
}

QString decodeCharset(QByteArrayView bytes, const QByteArray& charset, bool* ok)
{
    // Qt's own converters (UTF-8/16/32, Latin-1) end a truncated character with U+FFFD when they
    // keep no state; a line feed would not even be one character for the wider ones.
    if (const auto builtIn = QStringConverter::encodingForName(charset.constData())) {
        if (ok)
            *ok = true;
        QStringDecoder decoder(*builtIn, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(charset.constData());
    if (charset.isEmpty() || !decoder.isValid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString out = decoder.decode(bytes);
    // A truncated last character stays pending in the converter: a line feed (never a trail
    // byte) flushes it as U+FFFD. What the line feed itself decodes to differs by charset (not a
    // line feed in EBCDIC), so only what comes before that is kept.
    const QString tail = decoder.decode(QByteArrayView("\n", 1));
    thread_local QHash<QByteArray, QString> lineFeedTexts;
    auto it = lineFeedTexts.find(charset);
    if (it == lineFeedTexts.end())
        it = lineFeedTexts.insert(charset, QStringDecoder(charset.constData()).decode(QByteArrayView("\n", 1)));
    out.append(tail.endsWith(*it) ? QStringView(tail).chopped(it->size()) : QStringView(tail));
    return out;
}

QByteArray toSystemBytes(QStringView text, bool* lossy)
{
    bool ok = false;
    QByteArray out = encodeCharset(text, systemCharset(), &ok, lossy);
    if (!ok) {  // cannot happen for the code pages we derive; keep ASCII at least
        out = text.toLatin1();
        if (lossy)
            *lossy = true;
    }
    return out;
}

QString fromSystemBytes(QByteArrayView bytes)
{
    bool ok = false;
    QString out = decodeCharset(bytes, systemCharset(), &ok);
    return ok ? out : QString::fromLatin1(bytes);
}

}  // namespace plat
