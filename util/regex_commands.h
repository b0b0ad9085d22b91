#pragma once
// Pattern helpers of the command set: the script-style regular expression (ignore case,
// multi-line, every match replaced), wildcard-to-regex conversion, and the character splitter.
#include <QList>
#include <QString>

#include <memory>

namespace rg_Velmora_MingLingJi {

// A regular expression with script-style options: letter case ignored, "^" and "$" at every
// line, every match replaced. Copies share one pattern, as copies of one scripting object do.
class rg_VelmoraZhengZeBiaoDaShiLei {
public:
    rg_VelmoraZhengZeBiaoDaShiLei();

    // Sets the pattern used by later replaces. Returns the created flag: 1, the engine is
    // always there.
    qint32 rg_SetPattern(const QString& pattern);
    // The subject with every match replaced ("$1", "$&", "$$" ... in the replacement). Without
    // a pattern, for a pattern that does not compile or when a limit stops the search, the
    // subject comes back unchanged and *ok is false: a failed replace never empties a text.
    QString rg_Replace(const QString& subject, const QString& replacement, bool* ok = nullptr) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Wildcards as users type them into a regular expression: the fourteen characters
// \^$+.{}[]=()-" get a backslash, "?" becomes "[\s\S]?", "*" becomes "[\s\S]*?"; "|" stays an
// alternative, and no anchors are added.
QString rg_WildcardToRegex(const QString& wildcard);

// A text held as an array of its UTF-16 units (a surrogate pair stays two elements).
class rg_VelmoraWenBenQuChanZiLei {
public:
    void rg_SetText(const QString& text);
    const QList<char16_t>& characters() const { return m_characters; }
    qint32 count() const { return m_count; }

private:
    QList<char16_t> m_characters;
    qint32 m_count = 0;
};

}  // namespace rg_Velmora_MingLingJi
