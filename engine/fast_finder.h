#pragma once
// Fast text finder: indexes a text once (the ascending positions of every UTF-16 unit value) and
// then answers substring queries from those position lists, without scanning the text again.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <vector>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraKuaiSuXinZhaoWenBenLei {
public:
    rg_VelmoraKuaiSuXinZhaoWenBenLei() = default;
    rg_VelmoraKuaiSuXinZhaoWenBenLei(const rg_VelmoraKuaiSuXinZhaoWenBenLei& other);
    rg_VelmoraKuaiSuXinZhaoWenBenLei& operator=(const rg_VelmoraKuaiSuXinZhaoWenBenLei& other);
    rg_VelmoraKuaiSuXinZhaoWenBenLei(rg_VelmoraKuaiSuXinZhaoWenBenLei&& other) noexcept;
    rg_VelmoraKuaiSuXinZhaoWenBenLei& operator=(rg_VelmoraKuaiSuXinZhaoWenBenLei&& other) noexcept;
    ~rg_VelmoraKuaiSuXinZhaoWenBenLei();

    // Replaces any previous index by one of the text. ignoreCase non-zero folds A-Z to a-z (only
    // those 26 letters) in the index and in later queries. Costs O(text length): the unit table
    // is kept between builds and only the entries the previous text used are cleared. The finder
    // shares the text's data (implicit sharing), so a text made with QString::fromRawData must
    // outlive the index.
    void rg_BuildIndex(const QString& text, qint32 ignoreCase);
    // The first occurrence of the query that begins at or after start, or -1. An empty query
    // gives -1. Only the positions of the query's rarest unit are visited.
    qint32 rg_Find(QStringView query, qint32 start) const;

    qint32 textLength() const { return m_length; }
    bool ignoresCase() const { return m_ignoreCase != 0; }
    // Number of distinct unit values of the indexed text.
    qint32 distinctUnits() const { return qint32(m_units.size()); }

private:
    void releaseTable();

    qint32 m_length = 0;
    qint32 m_ignoreCase = 0;
    // For each unit value the number (1-based) of its position list; 0 when the value does not
    // occur. Taken on the first non-empty build from a per-thread pool of zeroed tables and given
    // back zeroed, so that a finder made for every file costs no 256 KB clear either.
    qint32* m_table = nullptr;
    // The unit value of list k is m_units[k - 1]; these are the only non-zero table entries.
    std::vector<char16_t> m_units;
    // List k holds m_positions[m_bounds[k]] .. m_positions[m_bounds[k + 1] - 1], ascending.
    std::vector<qint32> m_bounds;
    std::vector<qint32> m_positions;
    // The indexed text, to confirm a candidate in one compare: shared with the caller's text when
    // case matters, else its folded copy.
    QString m_text;
    std::vector<char16_t> m_folded;
};

// Tests a keyword list against a finder's text, pumping pending events before every keyword.
// allMode 0: at the first keyword found, it goes to outKeyword and the result is 1. Otherwise:
// 0 at the first keyword not found; 1 when all are found, with the last keyword in outKeyword.
// An empty list, or no keyword found in any mode, gives 0 with outKeyword unchanged.
qint32 rg_FindKeywordsInFinder(const rg_VelmoraKuaiSuXinZhaoWenBenLei& finder, const QStringList& keywords,
                               qint32 allMode, QString& outKeyword);

// The answer of rg_FindKeywordsInFinder for a finder built on the text with ignoreCase, without one:
// a few keywords are looked for in the text directly (cheaper than indexing it), more through the
// calling thread's own finder. Pumps nothing: for worker threads.
qint32 findKeywordsInText(const QString& text, const QStringList& keywords, bool ignoreCase, qint32 allMode,
                          QString& outKeyword);

// The keywords a text holds, looked for in the text's parts as they come, so that a large text need
// not be held whole: a keyword across a joint is found too. answer() is findKeywordsInText's answer
// for the parts joined.
class KeywordsInParts {
public:
    KeywordsInParts(const QStringList& keywords, bool ignoreCase);
    void feed(QStringView part);
    // The answer for the text fed, or (with `more` set) for that text, a line break and `more` (no
    // keyword spans the line break: none holds one).
    qint32 answer(qint32 allMode, QString& outKeyword, QStringView more = {}) const;
    // Units fed in all: the text's length.
    qint64 length() const { return m_length; }
    // The same learned another way (a plain ASCII text searched as bytes): keyword i is in the
    // text, and the text has that many more units.
    void markFound(qsizetype keyword) { m_found[keyword] = true; }
    void addLength(qint64 units) { m_length += units; }

private:
    QStringList m_keywords;
    bool m_ignoreCase = false;
    QVarLengthArray<bool, 16> m_found;  // made for most files of a tree: no allocation for a few
    qsizetype m_longest = 0;
    QString m_tail;  // the last units fed, where a keyword across the next joint begins
    qint64 m_length = 0;
};

}  // namespace rg_Velmora_MingLingJi
