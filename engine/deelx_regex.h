#pragma once
// Every match of a pattern in a text, with the texts of its capture groups, over the engine
// library. The expression evaluator owns one and reads its result list after each call.
#include "platform/regex_object.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

// One match: its whole text and the texts of groups 1, 2, ... (group 0 is not repeated).
struct rg_DeelxPiPeiJieGuoLei {
    QString m_matchText;
    QStringList m_groupTexts;
    bool operator==(const rg_DeelxPiPeiJieGuoLei&) const = default;
};

class rg_VelmoraZhengZeBiaoDaShiDeelxLei {
public:
    // A fresh engine handle and an empty result list. A copy copies the results and keeps an
    // engine handle of its own.
    rg_VelmoraZhengZeBiaoDaShiDeelxLei() = default;

    // Finds every match (letter case counts) and keeps them, in order, in the result list,
    // which it empties first. Returns their number.
    qint32 rg_MatchAll(const QString& subject, const QString& pattern);

    const QList<rg_DeelxPiPeiJieGuoLei>& results() const { return m_results; }
    DeelxHandle handle() const { return m_engine.handle(); }

private:
    plat::RegexObject m_engine;
    QList<rg_DeelxPiPeiJieGuoLei> m_results;
};

}  // namespace rg_Velmora_MingLingJi
