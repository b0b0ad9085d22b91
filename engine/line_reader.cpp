/*
 * Cuts a held text into lines, one per call: rg_SetText fixes the separator and the last index,
 * and rg_ReadLine moves a position forward until it passes that index.
 */
#include "engine/line_reader.h"

namespace rg_Velmora_MingLingJi {

void rg_VelmoraDouRuYiHangLei::rg_SetText(const QString& text, const QString& separator)
{
    m_text = text;
    if (!separator.isEmpty() && separator != u"\r\n")
        m_separator = separator;
    else if (text.contains(u"\r\n"))
        m_separator = QStringLiteral("\r\n");
    else if (text.contains(u'\r'))
        m_separator = QStringLiteral("\r");
    else
        m_separator = QStringLiteral("\n");
    m_separatorLength = qint32(m_separator.size());
    m_position = 0;
    m_lastIndex = qint32(text.size()) - 1;
}

QString rg_VelmoraDouRuYiHangLei::rg_ReadLine(QString* separatorOut)
{
    if (m_lastIndex < m_position)
        return {};
    const qsizetype found = m_text.indexOf(m_separator, m_position);
    if (found < 0) {
        m_lineEnd = qint32(m_text.size());
        if (separatorOut)
            separatorOut->clear();
    } else {
        m_lineEnd = qint32(found);
        if (separatorOut)
            *separatorOut = m_separator;
    }
    QString line = m_text.mid(m_position, m_lineEnd - m_position);
    // Behind a closing separator this passes the last index, so "a" plus a line feed gives one
    // line, not a second empty one.
    m_position = m_lineEnd + m_separatorLength;
    return line;
}

}  // namespace rg_Velmora_MingLingJi
