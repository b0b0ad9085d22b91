#pragma once
// The settings file in memory: named sections of key/value texts, read from a file and written back
// as UTF-16LE with a byte-order mark, only when its text changed since it was last read or written.
#include <QByteArray>
#include <QString>

#include <map>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraNeiCunPeiZhiJiLei {
public:
    // Names compare as UTF-16 code units (QString's own order), case-sensitively.
    using KeyMap = std::map<QString, QString>;
    using SectionMap = std::map<QString, KeyMap>;

    // "软件配置.ini", and its place in the program folder.
    static QString settingsFileName();
    static QString settingsFilePath();

    rg_VelmoraNeiCunPeiZhiJiLei() = default;
    virtual ~rg_VelmoraNeiCunPeiZhiJiLei() = default;

    // Replaces the content by the file's. Mode 1: encoding detected and converted; mode 2: UTF-16,
    // and when the file is missing the file named after the product title in the program folder;
    // any other mode: the bytes taken as UTF-16. Always returns 1.
    qint32 rg_LoadFromFile(const QString& path, qint32 mode);
    // Writes the document when its text differs from what is known to be on disk. An empty path
    // means the path of the last load. True when nothing had to be written or everything was.
    bool rg_SaveToFile(const QString& path = QString());
    // Adds the sections and keys of an INI text (does not clear first).
    void rg_ParseText(const QString& text);
    // The document as file text. Pending events are processed between sections; the document is
    // copied first, so a handler that changes it cannot disturb the text being built.
    QString rg_ToText();
    // Creates the section and the key as needed; returns 0.
    qint32 rg_SetValue(const QString& section, const QString& key, const QString& value);
    void rg_Clear();
    void rg_Destroy() { rg_Clear(); }

    // The lowercase SHA-1 text of the UTF-16LE text known to be at the file path.
    const QString& digest() const { return m_digest; }
    const QString& filePath() const { return m_filePath; }
    qint32 instanceNumber() const { return m_instanceNumber; }
    const SectionMap& sections() const { return m_sections; }

    // The text without pumping events (what a save compares and writes).
    QString textSnapshot() const;

    // UTF-16LE bytes of a text, and a text of UTF-16LE bytes ending at the first U+0000.
    static QByteArray utf16LeBytes(QStringView text);
    static QString textFromUtf16Le(QByteArrayView bytes);

protected:
    // For the typed store: lookup and removal work on the maps directly.
    SectionMap& sectionMap() { return m_sections; }

private:
    static void appendSection(QString& out, const QString& name, const KeyMap& keys);

    QString m_digest;
    QString m_filePath;
    qint32 m_instanceNumber = 0;
    SectionMap m_sections;
    // Set when the file of the last load exists but could not be read: writing our (empty) idea
    // of it would destroy settings we never saw.
    bool m_loadUnreadable = false;
    // Counts saves, so a save can tell that another one ran while events were processed.
    quint64 m_saveCount = 0;
};

}  // namespace rg_Velmora_MingLingJi
