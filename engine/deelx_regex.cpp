/*
 * Walks the engine's matches one by one and copies their texts into the result list, so readers of
 * that list need no match context afterwards.
 */
#include "engine/deelx_regex.h"

namespace rg_Velmora_MingLingJi {

qint32 rg_VelmoraZhengZeBiaoDaShiDeelxLei::rg_MatchAll(const QString& subject, const QString& pattern)
{
    m_results.clear();
    const DeelxHandle h = m_engine.handle();
    for (DeelxContext c = DeelxTool_Match(h, subject, pattern, 0); DeelxTool_IsMatch(c) != 0; DeelxTool_MatchNext(c)) {
        rg_DeelxPiPeiJieGuoLei& result = m_results.emplace_back();
        result.m_matchText = DeelxTool_GetMatchText(c);
        // Group 0 is the whole match, already in m_matchText.
        for (int i = 1; i < DeelxTool_GetGroupCount(h); ++i)
            result.m_groupTexts.append(DeelxTool_GetGrounpText(c, i));
    }
    return qint32(m_results.size());
}

}  // namespace rg_Velmora_MingLingJi
