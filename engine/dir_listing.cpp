/*
 * Lists the files or subfolders of one folder whose names match a "|"-separated pattern list, in a
 * repeatable order. The list is parsed into case-folded patterns, sorted by kind so that simple
 * ones avoid the general matcher. A scan reads the folder once, keeps the names in one shared
 * buffer with entries pointing into it, and sorts the entries so that files come first, by pattern
 * and name, and folders after them. The list functions then append from the scan to the caller's
 * result, either bare names under a common prefix or joined paths. Long loops give the event pump
 * a turn on the way.
 */
#include "engine/dir_listing.h"

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/paths.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <limits>

namespace rg_Velmora_MingLingJi {

namespace {

constexpr qsizetype kPumpEvery = 5000;
// Greater than any pattern index, so folders sort behind the files and m_fileCount is the border
// between the two.
constexpr qint32 kFolderGroup = std::numeric_limits<qint32>::max();

// One unit in, one unit out: folded and raw text share their offsets and lengths, which the
// matching and the sort rely on. Half of a surrogate pair cannot be folded alone and stays as it
// is.
inline char16_t foldUnit(char16_t u)
{
    if (u < 0x80)
        return plat::foldAscii(u);
    if (QChar::isSurrogate(u))
        return u;
    return char16_t(QChar::toCaseFolded(char32_t(u)));
}

// Empty text does not count as all stars, so the pattern ".*", whose body is empty, does not
// become a match for everything.
bool isAllStars(QStringView p)
{
    return !p.isEmpty() && std::all_of(p.begin(), p.end(), [](QChar c) { return c == u'*'; });
}

// "*" any run, "?" one unit; pattern already folded, name folded unit by unit. Linear in the
// usual cases: a mismatch after a star only moves the star's start by one.
bool globMatch(const char16_t* p, size_t pn, const QChar* s, size_t sn)
{
    size_t pi = 0, si = 0;
    size_t starP = size_t(-1), starS = 0;
    while (si < sn) {
        if (pi < pn) {
            const char16_t pc = p[pi];
            if (pc == u'*') {
                // The star first stands for nothing; its place is kept for a later retry.
                starP = pi++;
                starS = si;
                continue;
            }
            if (pc == u'?' || pc == foldUnit(s[si].unicode())) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP == size_t(-1))
            return false;
        // The latest star takes one more unit and matching restarts behind it. For "a*bc" and
        // "abxbc" the part "bc" is tried at positions 1, 2 and 3, and fits at 3.
        pi = starP + 1;
        si = ++starS;
    }
    // Stars left over stand for empty runs, so "a**" matches "a".
    while (pi < pn && p[pi] == u'*')
        ++pi;
    return pi == pn;
}

// Compares name.size() units without checking the pattern's length: the caller makes sure that
// folded holds that many.
bool equalFolded(const char16_t* folded, QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (folded[i] != foldUnit(name[i].unicode()))
            return false;
    return true;
}

// Blank items are dropped, so pattern indexes count only the rest: "*.jpg | |*.png" gives indexes
// 0 and 1.
QStringList splitPatterns(const QString& list)
{
    QStringList out;
    for (const QString& item : list.split(u'|')) {
        const QString p = item.trimmed();
        if (!p.isEmpty())
            out.append(p);
    }
    return out;
}

// The shared body of rg_ListSubfolders and rg_ListFiles.
qint32 listOnePattern(const QString& folder, const QString& pattern, rg_WenJianLuJingShuZuLei& result, qint32 namesMode,
                      qint32 deduplicate, QSet<QString>& seen, bool folders)
{
    const QString withSlash = rg_AddTrailingBackslash(folder);
    // In names mode the folder is stored once as the prefix; otherwise the prefix is emptied
    // because the entries are whole paths.
    result.setPrefix(namesMode ? withSlash : QString());
    const NamePatterns patterns(pattern);
    // The result is not cleared here, so the count returned includes what it held before the call.
    if (patterns.isEmpty())
        return result.count();
    FolderScan scan;
    if (!scan.read(folder, folders ? nullptr : &patterns, folders))
        return result.count();
    const qsizetype n = folders ? scan.folderCount() : scan.fileCount();
    qsizetype appended = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView name = folders ? scan.folderName(i) : scan.fileName(i);
        // File names were already filtered during the scan; folder names come unfiltered.
        if (folders && patterns.firstMatch(name) < 0)
            continue;
        // The set belongs to the caller and outlives this call. Its key is the bare name, case
        // included, so with the same set a name found in one folder is skipped in the next.
        if (deduplicate) {
            const QString key = name.toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        if (namesMode)
            result.rg_AddPath(name);
        else
            result.addJoined(withSlash, name);
        if (++appended % kPumpEvery == 0)
            plat::pumpIfDue();
    }
    return result.count();
}

// Order of two names given with their folded forms: folded units first (four at a time over the
// long common prefixes that names in one folder tend to share), then the length, then raw units.
int compareFolded(const char16_t* fa, const char16_t* ra, qsizetype na, const char16_t* fb, const char16_t* rb,
                  qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    qsizetype i = 0;
    while (i + 4 <= n) {
        // Eight bytes are four units. The loaded numbers are tested only for equality, since their
        // byte order need not follow the text order; the loop below finds the unit that differs
        // and decides by it.
        quint64 x, y;
        std::memcpy(&x, fa + i, 8);
        std::memcpy(&y, fb + i, 8);
        if (x != y)
            break;
        i += 4;
    }
    for (; i < n; ++i)
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    if (na != nb)
        return na < nb ? -1 : 1;
    // Names equal but for case are ordered by their raw units, "A" before "a". Only identical
    // names give 0, which keeps the sorted order repeatable.
    for (i = 0; i < n; ++i)
        if (ra[i] != rb[i])
            return ra[i] < rb[i] ? -1 : 1;
    return 0;
}

}  // namespace

// Gives the same order as compareFolded for names without a folded copy, folding only where raw
// units differ. "File.txt" and "file.txt" tie on folded units and length, and the raw F then puts
// the first one ahead. A change to the order has to be made in both.
int compareNames(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.data();
    const QChar* pb = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = pa[i].unicode(), ub = pb[i].unicode();
        if (ua == ub)
            continue;
        const char16_t fa = foldUnit(ua), fb = foldUnit(ub);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i].unicode() < pb[i].unicode() ? -1 : 1;
    return 0;
}

NamePatterns::NamePatterns(const QString& list)
{
    for (const QString& text : splitPatterns(list)) {
        Pattern p;
        p.folded.reserve(size_t(text.size()));
        for (QChar c : text)
            p.folded.push_back(foldUnit(c.unicode()));
        // Marks patterns such as "report.*", which are also to match a name without an extension.
        p.dotStarTail = text.size() >= 2 && text.endsWith(QLatin1String(".*"));
        const QStringView body = p.dotStarTail ? QStringView(text).chopped(2) : QStringView(text);
        const bool hasWild = text.contains(u'*') || text.contains(u'?');
        // The order of the tests decides the kind: "*" and "*.*" match everything, "a.txt" is
        // exact, "*.jpg" is a suffix, and "a*b" or "?.txt" needs the general matcher.
        if (isAllStars(text) || (p.dotStarTail && isAllStars(body)))
            p.kind = Kind::All;
        else if (!hasWild)
            p.kind = Kind::Exact;
        else if (text.startsWith(u'*') && !QStringView(text).mid(1).contains(u'*') && !text.contains(u'?'))
            p.kind = Kind::Suffix;
        else
            p.kind = Kind::General;
        m_patterns.push_back(std::move(p));
    }
}

bool NamePatterns::matchOne(const Pattern& p, QStringView name)
{
    const size_t pn = p.folded.size();
    const size_t sn = size_t(name.size());
    switch (p.kind) {
    case Kind::All:
        return true;
    case Kind::Exact:
        return sn == pn && equalFolded(p.folded.data(), name);
    // For "*.jpg" the literal has 4 units, so the last 4 units of the name are compared; a shorter
    // name fails on the length test before mid() is reached.
    case Kind::Suffix:
        // "*" followed by a literal; the ".*" tail cannot occur here (its star would be a second one).
        return sn >= pn - 1 && equalFolded(p.folded.data() + 1, name.mid(qsizetype(sn - (pn - 1))));
    case Kind::General:
        if (globMatch(p.folded.data(), pn, name.data(), sn))
            return true;
        // Second try without the last two pattern units: "report.*" fails on "report" for want of
        // a dot, then "report" alone matches.
        return p.dotStarTail && globMatch(p.folded.data(), pn - 2, name.data(), sn);
    }
    return false;
}

// Tests a single pattern; the index must be below size(), as it is not checked here.
bool NamePatterns::matches(qsizetype index, QStringView name) const
{
    if (plat::hasEscapedBytes(name))
        return matchOne(m_patterns[size_t(index)], plat::displayPath(name));
    return matchOne(m_patterns[size_t(index)], name);
}

qsizetype NamePatterns::firstMatch(QStringView name) const
{
    // A name that is not UTF-8 is matched as it shows (its GBK reading); the rest, nearly every
    // name, as it is.
    QString shown;
    // The view is redirected to shown, which is declared outside this block so that it lives
    // through the loop below.
    if (plat::hasEscapedBytes(name)) {
        shown = plat::displayPath(name);
        name = shown;
    }
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (matchOne(m_patterns[i], name))
            return qsizetype(i);
    return -1;
}

void FolderScan::clear()
{
    m_names.resize(0);
    m_entries.clear();
    m_fileCount = 0;
    m_unexaminedLinks = 0;
    m_hiddenFolders = 0;
}

// False means that the folder could not be opened; the scan is then empty, not left with its
// former contents.
bool FolderScan::read(const QString& folder, const NamePatterns* files, bool folders)
{
    clear();
    plat::DirReader reader;
    if (!reader.open(folder))
        return false;
    read(reader, files, folders);
    return true;
}

// Works on a reader that is already open. Names are collected in directory order and sorted at the
// end. Folders are kept without a pattern test, which is left to the callers; files are tested
// here.
void FolderScan::read(plat::DirReader& reader, const NamePatterns* files, bool folders, bool pumpEvents,
                      const std::atomic<bool>* cancel)
{
    clear();
    const char* name;
    qsizetype length;
    plat::FileType type;
    qsizetype seen = 0;
    while (reader.next(name, length, type)) {
        if (++seen % kPumpEvery == 0 && pumpEvents)
            plat::pumpIfDue();
        // A cancelled read still sorts and keeps what it has so far, so the caller has to look at
        // its own flag to tell a partial listing from a full one.
        if (cancel && seen % 1024 == 0 && cancel->load(std::memory_order_relaxed))
            break;
        bool isFile = false;
        if (type == plat::FileType::Directory) {
            if (!folders)
                continue;
            // Reached only when folders are wanted, so the count stays 0 in a scan for files
            // alone. Files whose names start with a dot are not held back.
            if (name[0] == '.') {  // hidden folders are never listed, only counted
                ++m_hiddenFolders;
                continue;
            }
        } else if (files && (type == plat::FileType::Regular || type == plat::FileType::Symlink)) {
            isFile = true;
        } else {
            continue;
        }
        // The name is decoded straight into the shared buffer and cut off again if it is rejected.
        // Entries hold offsets rather than views, because a later append may move the buffer.
        const qsizetype start = m_names.size();
        plat::appendPathFromBytes(m_names, name, length);
        const QStringView decoded = QStringView(m_names).mid(start);
        qint32 group = kFolderGroup;
        if (isFile) {
            // A link to a file counts as that file; links to folders are not entered. What a link
            // points to is looked at only when its name matches.
            const qsizetype match = files->firstMatch(decoded);
            plat::FileType target = plat::FileType::Regular;
            if (match >= 0 && type == plat::FileType::Symlink)
                target = reader.linkTarget(name);
            if (match < 0 || target != plat::FileType::Regular) {
                // The name matched, but the link's target could not be determined: it is left out
                // and counted, so the caller can know that the listing may lack a file.
                if (target == plat::FileType::Unknown)
                    ++m_unexaminedLinks;
                m_names.resize(start);
                continue;
            }
            group = qint32(match);
            ++m_fileCount;
        }
        // The inode is kept for folders only, split into two 32-bit halves: 0x100000002 is stored
        // as 2 and 1.
        const quint64 inode = isFile ? 0 : reader.inode();
        m_entries.push_back({qint32(start), qint32(decoded.size()), group, quint32(inode), quint32(inode >> 32)});
    }
    // Sorting compares folded names many times: fold every unit once.
    m_folded.resize(size_t(m_names.size()));
    // These pointers hold only while neither buffer changes, so nothing may be added to the names
    // until the sort is done.
    const char16_t* raw = reinterpret_cast<const char16_t*>(m_names.constData());
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_folded[size_t(i)] = foldUnit(raw[i]);
    const char16_t* folded = m_folded.data();
    std::sort(m_entries.begin(), m_entries.end(), [raw, folded](const Entry& a, const Entry& b) {
        // With "*.jpg|*.png" the order is b.jpg, z.jpg, a.png, then the folders.
        if (a.group != b.group)
            return a.group < b.group;
        return compareFolded(folded + a.start, raw + a.start, a.length, folded + b.start, raw + b.start, b.length) < 0;
    });
}

// Appends the entries at positions from up to, but not including, to. The output is added to, not
// cleared.
void FolderScan::append(qsizetype from, qsizetype to, rg_WenJianLuJingShuZuLei& out, bool namesMode,
                        QStringView folderWithSlash) const
{
    qsizetype appended = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QStringView name = nameOf(m_entries[size_t(i)]);
        if (namesMode)
            out.rg_AddPath(name);
        else
            out.addJoined(folderWithSlash, name);
        if (++appended % kPumpEvery == 0)
            plat::pumpIfDue();
    }
}

void FolderScan::appendFiles(rg_WenJianLuJingShuZuLei& out, bool namesMode, QStringView folderWithSlash) const
{
    append(0, m_fileCount, out, namesMode, folderWithSlash);
}

void FolderScan::appendFolders(rg_WenJianLuJingShuZuLei& out, bool namesMode, QStringView folderWithSlash) const
{
    append(m_fileCount, qsizetype(m_entries.size()), out, namesMode, folderWithSlash);
}

qint32 rg_ListDirectory(const QString& folder, const QString& wildcards, rg_WenJianLuJingShuZuLei& result,
                        qint32 listFolders, qint32 namesMode)
{
    const NamePatterns patterns(wildcards);
    // An empty folder name leaves the result untouched, whereas an empty pattern list or an
    // unreadable folder returns 0 with the result already cleared.
    if (folder.isEmpty())
        return 0;
    result.rg_Clear(2000);
    if (patterns.isEmpty())
        return 0;
    const QString withSlash = rg_AddTrailingBackslash(folder);
    result.setPrefix(namesMode ? withSlash : QString());
    // One read serves every pattern: a name matched by several patterns is listed once, under the
    // first of them.
    FolderScan scan;
    if (!scan.read(folder, listFolders ? nullptr : &patterns, listFolders != 0))
        return 0;
    if (!listFolders) {
        scan.appendFiles(result, namesMode != 0, withSlash);
        return result.count();
    }
    // Folders: grouped by the first pattern they match, like files.
    std::vector<std::vector<qsizetype>> groups(size_t(patterns.size()));
    // Indexes are added in ascending order, so each group keeps the scan's name order. With
    // patterns "b*|*" the folders a, b1, c come out as b1, a, c.
    for (qsizetype i = 0; i < scan.folderCount(); ++i) {
        const qsizetype g = patterns.firstMatch(scan.folderName(i));
        if (g >= 0)
            groups[size_t(g)].push_back(i);
    }
    qsizetype appended = 0;
    for (const auto& group : groups) {
        for (qsizetype i : group) {
            if (namesMode)
                result.rg_AddPath(scan.folderName(i));
            else
                result.addJoined(withSlash, scan.folderName(i));
            if (++appended % kPumpEvery == 0)
                plat::pumpIfDue();
        }
    }
    return result.count();
}

// Can be called repeatedly on one result: names are appended and the total so far is returned.
qint32 rg_ListSubfolders(const QString& folder, const QString& pattern, rg_WenJianLuJingShuZuLei& result,
                         qint32 namesMode, qint32 deduplicate, QSet<QString>& seen)
{
    return listOnePattern(folder, pattern, result, namesMode, deduplicate, seen, true);
}

qint32 rg_ListFiles(const QString& folder, const QString& pattern, rg_WenJianLuJingShuZuLei& result, qint32 namesMode,
                    qint32 deduplicate, QSet<QString>& seen)
{
    return listOnePattern(folder, pattern, result, namesMode, deduplicate, seen, false);
}

// Stops at the first hit, so a large folder need not be read to its end. A folder that cannot be
// opened gives 0, and a link to a folder does not count.
qint32 rg_HasVisibleSubfolder(const QString& folder)
{
    plat::DirReader reader;
    if (!reader.open(folder))
        return 0;
    const char* name;
    qsizetype length;
    plat::FileType type;
    while (reader.next(name, length, type))
        if (type == plat::FileType::Directory && name[0] != '.')
            return 1;
    return 0;
}

// An empty path becomes "/", the root, so callers that must not list the root have to test for
// empty first.
QString rg_AddTrailingBackslash(const QString& path) { return path.endsWith(u'/') ? path : path + u'/'; }

// Removes one slash at most and leaves the root alone: "/a/" becomes "/a", "/" stays "/".
QString rg_RemoveTrailingBackslash(const QString& path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        return path.chopped(1);
    return path;
}

}  // namespace rg_Velmora_MingLingJi
