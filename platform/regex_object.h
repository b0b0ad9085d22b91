#pragma once
// The runtime's regular-expression object over the engine library: one engine handle, a
// first-match test, and the service that collects all matches of a pattern into one text.
#include "platform/deelx_tool.h"

#include <QString>

namespace plat {

class RegexObject {
public:
    RegexObject();
    ~RegexObject();
    // A copy has its own handle; there are no other settings to copy.
    RegexObject(const RegexObject&);
    RegexObject& operator=(const RegexObject&);

    DeelxHandle handle() const { return m_handle; }
    // True when the pattern matches anywhere in the subject. A pattern that does not compile
    // or a search stopped by a limit gives false; DeelxTool_GetLastError() then says why.
    bool findFirst(const QString& subject, const QString& pattern, int flags);

private:
    DeelxHandle m_handle;
};

// Appends the matches of pattern in subject, in order, to out, separated by separator; with
// noRepeats a match equal to one already appended is skipped. Stops after the 1000th appended
// match. Returns the number appended. A search stopped by a limit appends nothing and returns 0
// (DeelxTool_GetLastError() says why). Runs on a handle of its own, so any thread may call it.
qint32 collectMatchesIntoText(const QString& subject, const QString& pattern, const QString& separator, bool noRepeats,
                              QString& out);

}  // namespace plat
