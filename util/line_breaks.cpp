/*
 * Gives lone line breaks one form in two passes: the first counts them, the second copies the
 * stretches between them.
 */
#include "util/line_breaks.h"

namespace rg_Velmora_MingLingJi {

// A direct scan: the same result as replacing "\r(?!\n)|(?<!\r)\n", in one pass that cannot fail.
void rg_NormalizeLineBreaks(QString& text, const QString& lineBreak)
{
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    qsizetype lone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'\r' && (i + 1 >= n || s[i + 1] != u'\n'))
            ++lone;
        else if (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r'))
            ++lone;
    }
    // A text without lone breaks is left alone, with no new buffer.
    if (lone == 0)
        return;
    QString out;
    // The exact final length: "a\nb\r" with CR LF needs 4 + 2 * 1 = 6 units.
    out.reserve(n + lone * (lineBreak.size() - 1));
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const bool loneBreak =
            (s[i] == u'\r' && (i + 1 >= n || s[i + 1] != u'\n')) || (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r'));
        if (!loneBreak)
            continue;
        out.append(QStringView(s + copied, i - copied));
        out.append(lineBreak);
        copied = i + 1;
    }
    out.append(QStringView(s + copied, n - copied));
    text = std::move(out);
}

}  // namespace rg_Velmora_MingLingJi
