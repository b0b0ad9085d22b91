#pragma once
// Removing markup from a text: whole elements (an opening tag up to its closing tag) and single
// tags ("<" up to its ">"), all of them or by name, each removed stretch optionally replaced by a
// given text. Every caller of this program removes all tags and keeps everything else.
#include <QList>
#include <QString>

namespace rg_Velmora_MingLingJi {

// removeList, keepList and elementList are ","-separated names, compared with the tag names of
// the text lowered in A-Z (so a name holding A-Z never matches). With removeList not empty only
// its tags go; else with keepList not empty all tags but its own go; else every tag goes. A
// removeList of exactly "-1" skips the tag pass. The mode argument is not used.
void rg_StripHtmlTags(QString& text, const QString& removeList, const QString& keepList, const QString& elementList,
                      const QString& replacement, qint32 mode);

// Reduces the text of one tag to its name: "</p>" -> "p", "<br/>" -> "br", "<a href=x>" -> "a".
void rg_GetTagName(QString& tagText);

// Ranges given as parallel arrays of starts and lengths, with an optional third array carried
// along (nullptr: absent). Sorts them by start, keeps the longest of ranges with equal starts and
// merges ranges that overlap or touch.
void rg_SortAndMergeRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third = nullptr);
// Shell sort by start (gaps n/2, n/4, ..., 1).
void rg_ShellSortRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third = nullptr);
// Absorbs every range that starts at or before the end of the range kept before it.
void rg_MergeOverlappingRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third = nullptr);
// Drops the entries whose start is -1 (dropped of count), keeping the order of the others.
void rg_CompactRanges(qint32 count, qint32 dropped, QList<qint32>& starts, QList<qint32>& lengths,
                      QList<qint32>* third = nullptr);

}  // namespace rg_Velmora_MingLingJi
