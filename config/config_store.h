#pragma once
// Typed settings over the INI document: texts (line breaks kept out of the file), integers,
// booleans, and large values kept in files of their own under "ini/" beside the settings file.
// Every typed call addresses a key in the current section, which the caller sets first.
#include "config/ini_document.h"

#include <QSet>
#include <QStringList>

#include <map>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraPeiZhiLei : public rg_VelmoraNeiCunPeiZhiJiLei {
public:
    // Character 30 stands for CR LF inside a stored text.
    static constexpr char16_t kRecordSeparator = 0x1E;

    void setCurrentSection(const QString& section) { m_currentSection = section; }
    const QString& currentSection() const { return m_currentSection; }

    // The stored text of a key in the given section, unconverted; the default when missing.
    QString rg_GetRawText(const QString& section, const QString& key, const QString& defaultValue) const;
    // The stored text (or the default) with every character 30 turned into CR LF.
    QString rg_GetText(const QString& key, const QString& defaultValue = QString()) const;
    // Stores the text with every CR LF turned into character 30; creates the section as needed.
    bool rg_SetText(const QString& key, const QString& value);
    // Decimal text read like a 32-bit wcstol: "  42abc" is 42, letters only are 0.
    qint32 rg_GetInt(const QString& key, qint32 defaultValue = 0) const;
    bool rg_SetInt(const QString& key, qint32 value);
    // True only for the exact text "真".
    bool rg_GetBool(const QString& key, bool defaultValue = false) const;
    bool rg_SetBool(const QString& key, bool value);

    // A value kept in its own file "ini/[section]key" beside the settings file.
    QString rg_ReadLargeValue(const QString& key, const QString& defaultValue = QString());
    // Writes the value's file when its content changed (always for an empty value).
    bool rg_WriteLargeValue(const QString& key, const QString& value);

    // The large value's file name for a key in the current section, and its full path; the path
    // is empty when no file can hold it (a name with "/" or NUL, or no settings file path).
    QString largeValueName(const QString& key) const;
    QString largeValuePath(const QString& key) const;

    // Listing and deleting, on this store. rg_FindConfigEntries and rg_DeleteConfigEntry work on
    // the program's one store, rg_SharedControlStateStore (controls/control_state_store.h).
    qint32 findEntries(QStringList& keys, const QString& keyContains, const QString& keyExcludes,
                       const QString& sectionEquals, const QString& sectionContains,
                       const QString& sectionExcludes) const;
    qint32 deleteEntry(const QString& section, const QString& key);

private:
    const KeyMap* findSection(const QString& section) const;
    const QString* findValue(const QString& section, const QString& key) const;

    QString m_currentSection;
    // Large-value file name to the SHA-1 of the content known to be in its file. The 31-bit content
    // hash is too weak to tell a change: "1,6," and "2,1," share it, and the new value would be lost.
    std::map<QString, QString> m_largeValueDigests;
    // Large values whose file exists but could not be read: never overwritten unseen.
    QSet<QString> m_unreadableLargeValues;
};

}  // namespace rg_Velmora_MingLingJi
