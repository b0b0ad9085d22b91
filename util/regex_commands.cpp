/*
 * Keeps a pattern in a block that all copies of the expression object share, and runs each replace
 * on a private copy of it. The pattern is not compiled when it is set, so a bad one shows only in
 * the ok of rg_Replace. The wildcard conversion stands apart from this and uses the character
 * splitter to hold its set of characters to escape.
 */
#include "util/regex_commands.h"

#include "platform/deelx_tool.h"

#include <mutex>

namespace rg_Velmora_MingLingJi {

struct rg_VelmoraZhengZeBiaoDaShiLei::Shared {
    std::mutex mutex;
    QString pattern;
    // Tells an empty pattern that was set from no pattern at all.
    bool hasPattern = false;
};

rg_VelmoraZhengZeBiaoDaShiLei::rg_VelmoraZhengZeBiaoDaShiLei() : m_shared(std::make_shared<Shared>()) {}

qint32 rg_VelmoraZhengZeBiaoDaShiLei::rg_SetPattern(const QString& pattern)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->pattern = pattern;
    m_shared->hasPattern = true;
    return 1;
}

QString rg_VelmoraZhengZeBiaoDaShiLei::rg_Replace(const QString& subject, const QString& replacement, bool* ok) const
{
    QString pattern;
    bool hasPattern;
    {
        // The lock covers only the copying, so a long search does not hold up rg_SetPattern in
        // another thread.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        pattern = m_shared->pattern;
        hasPattern = m_shared->hasPattern;
    }
    QString result;
    const bool replaced =
        hasPattern && deelxReplaceAll(subject, pattern, replacement, DeelxFlagIgnoreCase | DeelxFlagMultiLine, result);
    if (ok)
        *ok = replaced;
    return replaced ? result : subject;
}

void rg_VelmoraWenBenQuChanZiLei::rg_SetText(const QString& text)
{
    m_characters.clear();
    m_characters.reserve(text.size());
    for (QChar c : text)
        m_characters.append(c.unicode());
    m_count = qint32(m_characters.size());
}

QString rg_WildcardToRegex(const QString& wildcard)
{
    // One pass gives what escaping the set character by character (backslash first), then "?",
    // then "*" gives: none of the inserted characters is touched by a later step.
    static const rg_VelmoraWenBenQuChanZiLei escapeSet = [] {
        // Built once, on the first call, and only read afterwards.
        rg_VelmoraWenBenQuChanZiLei s;
        s.rg_SetText(QStringLiteral("\\^$+.{}[]=()-\""));
        return s;
    }();
    QString out;
    out.reserve(wildcard.size() * 2);
    for (QChar c : wildcard) {
        // "a.b*" comes out as "a\.b[\s\S]*?".
        if (c == u'?')
            out += QStringLiteral("[\\s\\S]?");
        else if (c == u'*')
            out += QStringLiteral("[\\s\\S]*?");
        else {
            if (escapeSet.characters().contains(c.unicode()))
                out += u'\\';
            out += c;
        }
    }
    return out;
}

}  // namespace rg_Velmora_MingLingJi
