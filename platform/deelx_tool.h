#pragma once
// The regular-expression engine library: handle-based calls on UTF-16 texts over PCRE2's
// 16-bit library. The filter, the similarity compare, the expression evaluator and the editor's
// find and replace all run on it.
//
// Pattern dialect: Perl-style. "\uHHHH" is accepted (rewritten to "\x{HHHH}"), "\w", "\d" and
// "\s" are ASCII, CR, LF and CRLF all end lines, and a subject holding a lone surrogate still
// matches around it. Compiled patterns are kept in a small process-wide cache and shared between
// threads; everything a match writes (match data, JIT stack, limits, the last error) belongs to
// the calling thread. Match, depth, heap and time limits stop a hostile pattern or subject, and a
// growth limit a replace whose result would not fit in memory. The time limit holds for a whole
// call: a replace, or a walk from DeelxTool_Match through its DeelxTool_MatchNext calls, gets 3 s
// plus 1 ms per 1000 subject units in all, however many matches it finds.
//
// Use of a handle: one thread at a time. A match context belongs to its handle: it stays usable
// until the next DeelxTool_Match on that handle or the handle's destruction.
#include <QString>

#include <vector>

struct DeelxEngine;
struct DeelxMatchContext;
using DeelxHandle = DeelxEngine*;
using DeelxContext = DeelxMatchContext*;

// Flag bits as the callers pass them; other bits are ignored.
enum : int {
    DeelxFlagMultiLine = 2,   // "^" and "$" also match at line breaks
    DeelxFlagIgnoreCase = 8,  // letter case does not count
};

// A new engine handle; never null.
DeelxHandle DeelxTool_Create();
// Releases the handle and its match context. Null is ignored.
void DeelxTool_Destory(DeelxHandle handle);

// Compiles (or takes from the cache) the pattern and searches the subject from its start. The
// context then stands on the leftmost match, or on no match. Returns null, with the last error
// set, for a null handle or a pattern that does not compile; callers treat null as "no match".
DeelxContext DeelxTool_Match(DeelxHandle handle, const QString& subject, const QString& pattern, int flags);
// Non-zero while the context stands on a match. Also 0 after a search stopped by a limit; the
// last error then says why.
int DeelxTool_IsMatch(DeelxContext context);
// The current match's text; empty without a current match.
QString DeelxTool_GetMatchText(DeelxContext context);
// Moves to the next match behind the current one; matches never overlap, and an empty match is
// followed by a search one character further on.
void DeelxTool_MatchNext(DeelxContext context);
// Groups of the pattern last matched on the handle, group 0 (the whole match) included; 0 when
// the last pattern did not compile or nothing was matched yet.
int DeelxTool_GetGroupCount(DeelxHandle handle);
// Text of group i of the current match; empty for a group that took no part, an index out of
// range or no current match.
QString DeelxTool_GetGrounpText(DeelxContext context, int group);
// Start and length in UTF-16 units of group i of the current match (0 is the whole match);
// false when that group took no part or there is no current match.
bool DeelxTool_GetGroupSpan(DeelxContext context, int group, qsizetype* start, qsizetype* length);

// A new text: the subject with the matches found from position start on replaced, at most count
// of them (-1: all). In the replacement "$1".."$99" and "${name}" stand for groups, "$0" and "$&"
// for the whole match, "$`" and "$'" for the text before and after it, "$$" for "$"; any other
// "$" is itself. Returns null, with the last error set, when the pattern does not compile, a
// search was stopped by a limit (the time limit counts for the whole replace) or the result would
// be longer than 64 times the subject plus 32 Mi units (64 MiB): the caller keeps its own text then. Free with
// DeelxTool_ReplaceEnd.
QString* DeelxTool_ReplaceBegin(const QString& subject, const QString& pattern, const QString& replacement, int start,
                                int count, int flags);
void DeelxTool_ReplaceEnd(QString* text);

// The error of the last failed call on this thread (a compile error with its position, or the
// limit that stopped a search); empty when the last call succeeded.
QString DeelxTool_GetLastError();

// Replaces every match (start 0, count -1); true and the new text in result, or false with
// result untouched. The form our own callers use.
bool deelxReplaceAll(const QString& subject, const QString& pattern, const QString& replacement, int flags,
                     QString& result);

// One match of a replace-all: its span in UTF-16 units and its replacement, expanded as
// DeelxTool_ReplaceBegin expands it.
struct DeelxReplacement {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};
// Every match of a replace-all (start 0, count -1) in order, for callers that apply them to a
// text of their own; true, or false with the last error set and replacements empty under the
// same conditions as DeelxTool_ReplaceBegin (the growth limit counts the whole result).
bool deelxReplaceEach(const QString& subject, const QString& pattern, const QString& replacement, int flags,
                      std::vector<DeelxReplacement>& replacements);

// One match searched from position from (UTF-16 units): forward, the first match that begins at
// or after it; backward, the last match of the left-to-right walk that ends at or before it. True
// with its start and end; false when there is none, or, with the last error set, when the pattern
// does not compile or a limit stopped the search.
bool deelxFind(const QString& subject, const QString& pattern, int flags, qsizetype from, bool backward,
               qsizetype* start, qsizetype* end);

namespace plat {
// Limits of one search; tests lower them. A zero field restores that limit's default.
struct DeelxLimits {
    quint32 matchLimit = 0;    // backtracking steps from one start position
    quint32 depthLimit = 0;    // nesting of backtracking frames (interpreter)
    quint32 heapLimitKiB = 0;  // memory of backtracking frames (interpreter)
    quint32 timeBudgetMs = 0;  // wall time of one whole call, plus 1 ms per 1000 subject units
    // UTF-16 units a replace result may hold beyond 64 times its subject.
    quint32 replaceGrowthLimit = 0;
};
DeelxLimits deelxLimits();
// Affects searches started after the call on every thread.
void setDeelxLimitsForTesting(const DeelxLimits& limits);
}  // namespace plat
