#pragma once
// A compact list of file paths: one common prefix (normally a folder with its trailing "/"), all
// entries' characters in one buffer, and a (start, length) pair per entry. A folder of many
// thousands of files costs two growing allocations instead of one text per path.
#include "util/random.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace rg_Velmora_MingLingJi {

class rg_WenJianLuJingShuZuLei {
public:
    rg_WenJianLuJingShuZuLei() = default;

    // Empties the entries (the prefix stays). expectedCount > 0 sizes the buffers for about that
    // many entries, so that filling them reallocates rarely. A running random order is dropped.
    void rg_Clear(qint32 expectedCount = 0);
    // Appends one entry (a name under the prefix, or a full path when there is no prefix).
    void rg_AddPath(QStringView entry);
    // Appends head + tail as one entry without building the joined text first.
    void addJoined(QStringView head, QStringView tail);
    // Entry i with the prefix in front. An index outside the array reads as an empty entry,
    // that is the prefix alone.
    QString rg_GetPath(qint32 index) const;
    // The next entry of a random order in which no entry comes twice before every entry has come
    // once; empty text when the array is empty.
    QString rg_GetRandomPath();

    qint32 count() const { return qint32(m_pairs.size()); }
    bool isEmpty() const { return m_pairs.empty(); }
    // The stored units of entry i, without the prefix (in names mode: the file name).
    QStringView entry(qint32 index) const;

    const QString& prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix) { m_prefix = prefix; }

    // Number of units stored in the buffer, and the length of the entry added last.
    qint32 totalLength() const { return m_total; }
    qint32 lastLength() const { return m_lastLength; }

private:
    struct Span {
        qint32 start;
        qint32 length;
    };
    void reserveFor(qsizetype units);

    QString m_buffer;
    QString m_prefix;
    std::vector<Span> m_pairs;
    qint32 m_total = 0;
    qint32 m_lastLength = 0;
    qint32 m_growthHint = 0;
    rg_VelmoraSuiJiShuBuChongFuLei m_randomOrder;
};

}  // namespace rg_Velmora_MingLingJi
