#include "platform/regex_object.h"

#include <QSet>

namespace plat {

RegexObject::RegexObject() : m_handle(DeelxTool_Create()) {}

RegexObject::~RegexObject() { DeelxTool_Destory(m_handle); }

RegexObject::RegexObject(const RegexObject&) : m_handle(DeelxTool_Create()) {}

RegexObject& RegexObject::operator=(const RegexObject&) { return *this; }

bool RegexObject::findFirst(const QString& subject, const QString& pattern, int flags)
{
    return DeelxTool_IsMatch(DeelxTool_Match(m_handle, subject, pattern, flags)) != 0;
}

qint32 collectMatchesIntoText(const QString& subject, const QString& pattern, const QString& separator, bool noRepeats,
                              QString& out)
{
    constexpr qint32 kMaxMatches = 1000;
    RegexObject engine;
    QSet<QString> seen;
    QString found;
    qint32 count = 0;
    for (DeelxContext c = DeelxTool_Match(engine.handle(), subject, pattern, 0); DeelxTool_IsMatch(c) != 0;
         DeelxTool_MatchNext(c)) {
        QString text = DeelxTool_GetMatchText(c);
        if (noRepeats) {
            if (seen.contains(text))
                continue;
            seen.insert(text);
        }
        if (count > 0)
            found += separator;
        found += text;
        if (++count >= kMaxMatches)
            break;
    }
    // A walk stopped by a limit found only some of the matches: the caller keeps its text.
    if (!DeelxTool_GetLastError().isEmpty())
        return 0;
    out += found;
    return count;
}

}  // namespace plat
