#pragma once
// Two small text tests: keywords written in one line (any, all, or equal to one of them), and a
// tiny whole-text pattern language with character classes, optional items and capture markers.
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

// Splits keywordList at every character of `separators` (items trimmed of blanks, empty items
// dropped); a non-empty secondList ("|"-separated suffixes, empty items kept) turns every keyword
// into keyword + suffix for each suffix. matchType 0: any keyword occurs in the text; 1: all
// occur; 2: the text equals a keyword (ASCII letters folded); any other value acts as 0. Letters
// A-Z compare without regard to case, every other unit exactly.
// position (types 0 and 1): index of the last tested keyword in the text, -1 when absent.
// matchedKeyword: the keyword that decided the match. Returns 1 on a match, else 0.
qint32 rg_MatchKeywords(const QString& text, const QString& keywordList, qint32 matchType,
                        const QString& secondList = QString(), const QString& separators = QStringLiteral("|"),
                        qint32* position = nullptr, QString* matchedKeyword = nullptr);

// Matches the whole subject against the pattern: a plain character matches itself; "\d" a digit,
// "\a" a small and "\A" a capital ASCII letter, "\?" any character, "\x" the character x; each of
// these opens a capture; a plain character or "\1" closes it; "\*" makes the item before it
// optional. Greedy, left to right, no backtracking. On success wholeMatch receives the subject
// unless it holds "-1" on entry, and captures (cleared first) the captured texts; on failure the
// captures stay empty.
bool rg_MatchSimplePattern(const QString& subject, const QString& pattern, QString& wholeMatch,
                           QStringList* captures = nullptr);

}  // namespace rg_Velmora_MingLingJi
