#pragma once
// Hands out the lines of a text held in memory, cut at a separator that the caller gives or that
// the reader picks from the text (CR LF when the text has one, else CR when it has one, else LF).
#include <QString>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraDouRuYiHangLei {
public:
    rg_VelmoraDouRuYiHangLei() = default;

    // Reads the text from its start. An empty separator, or CR LF, means: choose from the text.
    void rg_SetText(const QString& text, const QString& separator = {});

    // The next line without its separator, and the position moves behind that separator.
    // separatorOut receives the separator that ended the line, empty when the line ran to the end
    // of the text. After the end every call gives an empty line and changes nothing.
    QString rg_ReadLine(QString* separatorOut = nullptr);

    // Callers read while lastIndex() >= position().
    qint32 position() const { return m_position; }
    qint32 lastIndex() const { return m_lastIndex; }
    bool atEnd() const { return m_lastIndex < m_position; }
    const QString& separator() const { return m_separator; }
    // Where the last line read ended: its separator's index, or the text length.
    qint32 lineEnd() const { return m_lineEnd; }

    bool operator==(const rg_VelmoraDouRuYiHangLei&) const = default;

private:
    qint32 m_position = 0;
    QString m_text;
    QString m_separator;
    qint32 m_lastIndex = -1;  // a reader that was given no text is at its end
    qint32 m_separatorLength = 0;
    qint32 m_lineEnd = 0;
};

}  // namespace rg_Velmora_MingLingJi
