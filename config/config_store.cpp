/*
 * Reads and changes settings held in memory as sections of key and text. The typed getters and
 * setters work on the current section and turn numbers, booleans and line breaks into stored text
 * and back. Large values bypass that map: each has its own file in an "ini" folder beside the
 * settings file. Reading one records a digest of its content, which lets a later write of the same
 * value skip the disk, and a file that could not be read is barred from being overwritten until a
 * read succeeds or finds it missing.
 */
#include "config/config_store.h"

#include "engine/digests.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "util/path_commands.h"

#include <QtEndian>

namespace rg_Velmora_MingLingJi {

namespace {

// These two words are the stored form of a boolean, so changing them would make existing settings
// read as false.
const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");

// An empty condition is no restriction, and the others must all hold. "abc" with contains "b" and
// excludes "c" fails.
bool passes(const QString& name, const QString& equals, const QString& contains, const QString& excludes)
{
    if (!equals.isEmpty() && name != equals)
        return false;
    if (!contains.isEmpty() && !name.contains(contains))
        return false;
    if (!excludes.isEmpty() && name.contains(excludes))
        return false;
    return true;
}

// UTF-16LE bytes to text, keeping every unit (a value may hold U+0000).
QString textOfBlock(const QByteArray& block)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    if (block.size() < 2)
        return {};
    QString out(block.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(block.constData(), out.size(), out.data());
    return out;
}

}  // namespace

// The pointer leads into the map itself, so use it before the section is changed or erased.
const rg_VelmoraPeiZhiLei::KeyMap* rg_VelmoraPeiZhiLei::findSection(const QString& section) const
{
    const auto it = sections().find(section);
    return it == sections().end() ? nullptr : &it->second;
}

// Null means absent, while a key stored with empty text gives a pointer to that empty text. The
// getters rely on this to use their default for absent keys only.
const QString* rg_VelmoraPeiZhiLei::findValue(const QString& section, const QString& key) const
{
    const KeyMap* keys = findSection(section);
    if (!keys)
        return nullptr;
    const auto it = keys->find(key);
    return it == keys->end() ? nullptr : &it->second;
}

QString rg_VelmoraPeiZhiLei::rg_GetRawText(const QString& section, const QString& key,
                                           const QString& defaultValue) const
{
    const QString* value = findValue(section, key);
    return value ? *value : defaultValue;
}

// The separator is also expanded in a default value, not just in stored text.
QString rg_VelmoraPeiZhiLei::rg_GetText(const QString& key, const QString& defaultValue) const
{
    QString text = rg_GetRawText(m_currentSection, key, defaultValue);
    if (text.contains(QChar(kRecordSeparator)))
        text.replace(QChar(kRecordSeparator), QStringLiteral("\r\n"));
    return text;
}

// Only CR LF pairs are folded into the separator that rg_GetText expands again; a lone CR or LF is
// stored as it is.
bool rg_VelmoraPeiZhiLei::rg_SetText(const QString& key, const QString& value)
{
    QString stored = value;
    stored.replace(QStringLiteral("\r\n"), QString(QChar(kRecordSeparator)));
    rg_SetValue(m_currentSection, key, stored);
    return true;
}

qint32 rg_VelmoraPeiZhiLei::rg_GetInt(const QString& key, qint32 defaultValue) const
{
    const QString* value = findValue(m_currentSection, key);
    // Text that is present goes to the parser even when it is empty or no number; the default does
    // not step in.
    return value ? plat::parseInt32(*value, 10) : defaultValue;
}

bool rg_VelmoraPeiZhiLei::rg_SetInt(const QString& key, qint32 value)
{
    rg_SetValue(m_currentSection, key, QString::number(value));
    return true;
}

bool rg_VelmoraPeiZhiLei::rg_GetBool(const QString& key, bool defaultValue) const
{
    const QString* value = findValue(m_currentSection, key);
    // Any stored text other than the true word reads as false, even if the default is true.
    return value ? *value == kTrue : defaultValue;
}

bool rg_VelmoraPeiZhiLei::rg_SetBool(const QString& key, bool value)
{
    rg_SetValue(m_currentSection, key, value ? kTrue : kFalse);
    return true;
}

// The result is both the file name and the key of the digest and unreadable tables. With section
// "s" and key "k", the stem "软件配置" gives "[s]k" and the stem "other" gives "other[s]k".
QString rg_VelmoraPeiZhiLei::largeValueName(const QString& key) const
{
    const QString stem = rg_GetNameWithoutExtension(filePath());
    QString name = stem == QStringLiteral("软件配置") ? QString() : stem;
    name += u'[';
    name += m_currentSection;
    name += u']';
    name += key;
    return name;
}

// An empty result means there is no usable file: reading then gives the default and writing fails.
QString rg_VelmoraPeiZhiLei::largeValuePath(const QString& key) const
{
    if (filePath().isEmpty())
        return {};
    const QString name = largeValueName(key);
    // The name is one file inside "ini/": nothing in it may lead elsewhere.
    if (name.contains(u'/') || name.contains(QChar(0)))
        return {};
    const QString parent = rg_GetParentPath(filePath());
    const QString folder = parent.isEmpty() ? QStringLiteral("ini") : plat::joinPath(parent, u"ini");
    return plat::joinPath(folder, name);
}

QString rg_VelmoraPeiZhiLei::rg_ReadLargeValue(const QString& key, const QString& defaultValue)
{
    const QString path = largeValuePath(key);
    if (path.isEmpty())
        return defaultValue;
    const QString name = largeValueName(key);
    QByteArray block;
    const plat::ReadStatus status = plat::readOwnFile(path, block);
    if (status != plat::ReadStatus::Ok && status != plat::ReadStatus::Missing) {
        // Unreadable is not empty: the caller gets its default, and the file keeps its content.
        m_unreadableLargeValues.insert(name);
        // A digest left from an earlier read would let a write of that old value report success
        // without touching the file.
        m_largeValueDigests.erase(name);
        return defaultValue;
    }
    m_unreadableLargeValues.remove(name);
    if (status == plat::ReadStatus::Missing && !defaultValue.isEmpty()) {
        // The caller now holds the default, so writing it back unchanged creates no file.
        m_largeValueDigests[name] = sha1HexOfText(defaultValue);
        return defaultValue;
    }
    // rg_WriteLargeValue compares this with sha1HexOfText, so both must hash the same UTF-16LE
    // bytes.
    m_largeValueDigests[name] = rg_GetSha1Hex(block);
    return textOfBlock(block);
}

bool rg_VelmoraPeiZhiLei::rg_WriteLargeValue(const QString& key, const QString& value)
{
    const QString path = largeValuePath(key);
    if (path.isEmpty())
        return false;
    const QString name = largeValueName(key);
    const QString digest = sha1HexOfText(value);
    const auto known = m_largeValueDigests.find(name);
    // The empty value is written every time.
    if (!value.isEmpty() && known != m_largeValueDigests.end() && known->second == digest)
        return true;
    if (m_unreadableLargeValues.contains(name))
        return false;
    // A value of the settings, readable by the owner only as the settings file is; its folder "ini"
    // is never a link, nor another user's.
    if (!plat::makePrivateFolder(plat::OwnPath(rg_GetParentPath(path))) ||
        !plat::writeFileSafely(plat::OwnPath(path), utf16LeBytes(value), true))
        return false;  // the known digest stays: the next write of this value tries again
    m_largeValueDigests[name] = digest;
    return true;
}

// Collects keys without their sections, so a key found in two matching sections is listed twice.
// Returns the length of the list.
qint32 rg_VelmoraPeiZhiLei::findEntries(QStringList& keys, const QString& keyContains, const QString& keyExcludes,
                                        const QString& sectionEquals, const QString& sectionContains,
                                        const QString& sectionExcludes) const
{
    keys.clear();
    for (const auto& [section, entries] : sections()) {
        if (!passes(section, sectionEquals, sectionContains, sectionExcludes))
            continue;
        for (const auto& entry : entries) {
            if (passes(entry.first, QString(), keyContains, keyExcludes))
                keys.append(entry.first);
        }
    }
    return qint32(keys.size());
}

// Returns 0 when something was deleted, 1 when the section is absent and 2 when the key is. An
// empty key deletes the whole section; deleting a section's last key leaves the section in place,
// empty.
qint32 rg_VelmoraPeiZhiLei::deleteEntry(const QString& section, const QString& key)
{
    SectionMap& all = sectionMap();
    const auto it = all.find(section);
    if (it == all.end())
        return 1;
    if (key.isEmpty()) {
        all.erase(it);
        return 0;
    }
    return it->second.erase(key) == 1 ? 0 : 2;
}

}  // namespace rg_Velmora_MingLingJi
