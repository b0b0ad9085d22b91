#pragma once
// Listing one folder level into a packed path array, and the helpers the traversal shares with it:
// the wildcard list of the "过滤器" box, the name order of listings and a one-pass folder scan.
#include "engine/path_array.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <atomic>
#include <string>
#include <vector>

namespace plat {
class DirReader;
}

namespace rg_Velmora_MingLingJi {

// Lists the files (listFolders 0) or the visible sub-folders (otherwise) of a folder that match any
// pattern of a "|"-separated wildcard list, each entry once, in name order, pattern by pattern.
// namesMode 1: the array's prefix is the folder with a trailing "/" and entries are names;
// 0: no prefix, entries are full paths. Returns the array's count. An empty folder text returns 0
// and leaves the array untouched; a folder that cannot be read lists nothing.
qint32 rg_ListDirectory(const QString& folder, const QString& wildcards, rg_WenJianLuJingShuZuLei& result,
                        qint32 listFolders, qint32 namesMode);
// Append the matches of a single pattern. With deduplicate set, names already in `seen` are
// skipped and every appended name is added to it.
qint32 rg_ListSubfolders(const QString& folder, const QString& pattern, rg_WenJianLuJingShuZuLei& result,
                         qint32 namesMode, qint32 deduplicate, QSet<QString>& seen);
qint32 rg_ListFiles(const QString& folder, const QString& pattern, rg_WenJianLuJingShuZuLei& result, qint32 namesMode,
                    qint32 deduplicate, QSet<QString>& seen);
// 1 when the folder has at least one visible sub-folder, else 0 (also when it cannot be read).
qint32 rg_HasVisibleSubfolder(const QString& folder);

// The path ending in exactly one more "/" unless it already ends in one ("" gives "/").
QString rg_AddTrailingBackslash(const QString& path);
// The path without one trailing "/"; the root "/" stays "/".
QString rg_RemoveTrailingBackslash(const QString& path);

// Order of names in every listing: without regard to letter case, ties by UTF-16 code units.
int compareNames(QStringView a, QStringView b);

// A "|"-separated wildcard list: "*" any run, "?" one unit, matched without regard to letter
// case. "*.*" matches every name, and a pattern ending in ".*" also matches the names without
// that last dot ("readme.*" matches "readme"), as the users' file lists expect. A name is matched
// by the text it shows (plat::displayPath).
class NamePatterns {
public:
    NamePatterns() = default;
    explicit NamePatterns(const QString& list);
    qsizetype size() const { return qsizetype(m_patterns.size()); }
    bool isEmpty() const { return m_patterns.empty(); }
    bool matches(qsizetype index, QStringView name) const;
    // Index of the first pattern that matches, or -1.
    qsizetype firstMatch(QStringView name) const;

private:
    enum class Kind { All, Exact, Suffix, General };
    struct Pattern {
        Kind kind;
        std::u16string folded;  // the pattern with letters folded
        bool dotStarTail;       // ends in ".*": the text without it is tried as well
    };
    static bool matchOne(const Pattern& p, QStringView name);
    std::vector<Pattern> m_patterns;
};

// One folder read once, its entries sorted: the files that match the patterns (grouped by the
// first pattern they match, in name order inside each group), then the visible sub-folders in
// name order. Files are regular files and links to regular files; FIFOs, sockets, devices,
// dangling links and links to folders are neither files nor folders. A link whose target cannot be
// examined (a folder without search permission on the way) is not listed either, but counted.
class FolderScan {
public:
    // files: the patterns files must match, nullptr for no files. Pumps events every 5000 entries
    // unless pumpEvents is false (a worker thread's read); a set cancel flag ends the read early
    // (what was read is then incomplete).
    void read(plat::DirReader& reader, const NamePatterns* files, bool folders, bool pumpEvents = true,
              const std::atomic<bool>* cancel = nullptr);
    bool read(const QString& folder, const NamePatterns* files, bool folders);
    void clear();

    qsizetype fileCount() const { return m_fileCount; }
    qsizetype folderCount() const { return qsizetype(m_entries.size()) - m_fileCount; }
    QStringView fileName(qsizetype i) const { return nameOf(m_entries[size_t(i)]); }
    QStringView folderName(qsizetype i) const { return nameOf(m_entries[size_t(m_fileCount + i)]); }
    // The inode the listing gave for the folder (what the walk checks it opens against).
    quint64 folderInode(qsizetype i) const
    {
        const Entry& e = m_entries[size_t(m_fileCount + i)];
        return quint64(e.inodeHigh) << 32 | e.inodeLow;
    }
    // Links whose names match the file patterns and whose targets could not be examined: they may
    // lead to files, which were passed over.
    qsizetype unexaminedLinks() const { return m_unexaminedLinks; }
    // Sub-folders left out for their names starting with "." (hidden), where folders were read.
    qsizetype hiddenFolders() const { return m_hiddenFolders; }

    // Appends the files or the folders to an array, as names (under the array's prefix) or as
    // paths folderWithSlash + name; pumps events every 5000 appended entries.
    void appendFiles(rg_WenJianLuJingShuZuLei& out, bool namesMode, QStringView folderWithSlash) const;
    void appendFolders(rg_WenJianLuJingShuZuLei& out, bool namesMode, QStringView folderWithSlash) const;

private:
    struct Entry {
        qint32 start;
        qint32 length;
        qint32 group;                 // first matching pattern for files; folders sort after every file
        quint32 inodeLow, inodeHigh;  // of folders (4-byte halves: the entry stays small)
    };
    QStringView nameOf(const Entry& e) const { return QStringView(m_names).mid(e.start, e.length); }
    void append(qsizetype from, qsizetype to, rg_WenJianLuJingShuZuLei& out, bool namesMode,
                QStringView folderWithSlash) const;

    QString m_names;
    std::u16string m_folded;  // m_names with letters folded, for sorting
    std::vector<Entry> m_entries;
    qsizetype m_fileCount = 0;
    qsizetype m_unexaminedLinks = 0;
    qsizetype m_hiddenFolders = 0;
};

}  // namespace rg_Velmora_MingLingJi
