/*
 * Tests a text against a keyword list or against a small pattern. The keyword test first builds
 * its complete list, splitting, trimming and adding suffixes, and then goes through it until the
 * result is settled. The pattern test walks pattern and subject side by side with one index each
 * and never steps back; it gathers captures locally and hands them over on success, so a failed
 * try leaves no partial ones.
 */
#include "util/keyword_match.h"

#include "platform/ascii.h"

namespace rg_Velmora_MingLingJi {

namespace {

// Control characters count as blanks, and so does the ideographic space U+3000.
inline bool isBlank(char16_t u) { return u <= 32 || u == 0x3000; }

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b].unicode()))
        ++b;
    while (e > b && isBlank(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b).toString();
}

}  // namespace

qint32 rg_MatchKeywords(const QString& text, const QString& keywordList, qint32 matchType, const QString& secondList,
                        const QString& separators, qint32* position, QString* matchedKeyword)
{
    QStringList keywords;
    qsizetype start = 0;
    // Runs one step past the end so that the last item is stored too. Without separators the whole
    // list is one item.
    for (qsizetype i = 0; i <= keywordList.size(); ++i) {
        if (i < keywordList.size() && !separators.contains(keywordList[i]))
            continue;
        const QString item = trimBlanks(QStringView(keywordList).mid(start, i - start));
        if (!item.isEmpty())
            keywords.append(item);
        start = i + 1;
    }
    // Keywords "a|b" with suffixes ".c|" give "a.c", "a", "b.c", "b": the empty suffix keeps the
    // bare keyword. Suffixes are not trimmed.
    if (!secondList.isEmpty()) {
        const QStringList suffixes = secondList.split(u'|', Qt::KeepEmptyParts);
        QStringList combined;
        combined.reserve(keywords.size() * suffixes.size());
        for (const QString& k : keywords)
            for (const QString& s : suffixes)
                combined.append(k + s);
        keywords = combined;
    }
    // Stays 0 when the list holds no keyword, also for type 1.
    qint32 result = 0;
    for (const QString& keyword : keywords) {
        if (keyword.isEmpty())
            continue;
        bool matched;
        if (matchType == 2) {
            matched = plat::equalsAsciiNoCase(keyword, text);
        } else {
            const qsizetype at = text.isEmpty() ? -1 : plat::indexOfAsciiNoCase(text, keyword);
            // Overwritten at each test, so it ends with the last keyword tested. Type 2 and an
            // empty list leave it as it was.
            if (position)
                *position = qint32(at);
            matched = at >= 0;
        }
        result = matched ? 1 : 0;
        if (matched) {
            if (matchedKeyword)
                *matchedKeyword = keyword;
            // Type 1 has to see the remaining keywords, so matchedKeyword ends as the last one
            // that occurred, even if a later one fails.
            if (matchType != 1)
                return 1;
        } else if (matchType == 1) {
            return 0;
        }
    }
    return result;
}

bool rg_MatchSimplePattern(const QString& subject, const QString& pattern, QString& wholeMatch, QStringList* captures)
{
    if (captures)
        captures->clear();
    if (pattern.isEmpty())
        return false;
    QStringList captured;
    const qsizetype n = pattern.size(), m = subject.size();
    qsizetype p = 0, s = 0;
    qsizetype open = -1;  // start of the open capture
    // With no capture open this adds an empty text, so a "\1" after a skipped field still keeps
    // its place in the list.
    auto closeCapture = [&] {
        captured.append(open >= 0 ? subject.mid(open, s - open) : QString());
        open = -1;
    };
    // "\*" right after the item that ends at `next`: the item may be skipped.
    auto optionalAt = [&](qsizetype next) {
        return next + 1 < n && pattern[next] == u'\\' && pattern[next + 1] == u'*';
    };
    while (p < n) {
        const QChar c = pattern[p];
        if (c != u'\\') {
            if (s < m && subject[s] == c) {
                // Closes just an open capture, so separators in a row add no empty texts.
                if (open >= 0)
                    closeCapture();
                ++s;
                ++p;
            } else if (optionalAt(p + 1)) {
                // Steps over the character and its "\*"; an open capture stays open.
                p += 3;
            } else {
                if (captures)
                    captures->clear();
                return false;
            }
            continue;
        }
        if (p + 1 >= n) {  // a lone backslash at the end
            if (captures)
                captures->clear();
            return false;
        }
        const char16_t t = pattern[p + 1].unicode();
        if (t == u'1') {
            closeCapture();
            p += 2;
            continue;
        }
        // Reached after its item has matched, so there is nothing left to do.
        if (t == u'*') {
            p += 2;
            continue;
        }
        // The optional mark is not looked at here: "\?\*" still takes one character.
        if (t == u'?') {  // takes any character; past the end the final check fails
            if (open < 0)
                open = s;
            ++s;
            p += 2;
            continue;
        }
        bool fits = false;
        if (s < m) {
            const char16_t u = subject[s].unicode();
            switch (t) {
            case u'd':
                fits = u >= u'0' && u <= u'9';
                break;
            case u'a':
                fits = u >= u'a' && u <= u'z';
                break;
            case u'A':
                fits = u >= u'A' && u <= u'Z';
                break;
            default:
                fits = u == t;
                break;
            }
        }
        if (fits) {
            if (open < 0)
                open = s;
            ++s;
            p += 2;
        } else if (optionalAt(p + 2)) {
            // Steps over the item and its "\*". For "\d\d\*:\d" and "9:5" the second digit is
            // skipped at the colon, which then closes the capture "9".
            p += 4;
        } else {
            if (captures)
                captures->clear();
            return false;
        }
    }
    if (s != m)
        return false;
    if (wholeMatch != QLatin1String("-1"))
        wholeMatch = subject;
    // The last field has no separator after it, so its capture ends with the subject.
    if (open >= 0)
        captured.append(subject.mid(open));
    if (captures)
        *captures = captured;
    return true;
}

}  // namespace rg_Velmora_MingLingJi
