#pragma once
// One font description ("微软雅黑, 11, 0, 0, 0, 0, 0") as typed fields. Parsing never fails:
// missing fields read as empty (face empty, numbers 0), extra fields are dropped.
#include <QString>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraZiTiLei1 {
public:
    QString face = QStringLiteral("微软雅黑");
    qint32 size = 11;  // points
    qint32 bold = 0;
    qint32 italic = 0;
    qint32 underline = 0;
    qint32 strikeout = 0;
    qint32 angle = 0;     // escapement, tenths of a degree
    qint32 reserved = 0;  // compared and copied, never parsed or printed

    // Replaces the seven text fields. Flags are on for "1", "true" or "真" (any case).
    void rg_SetFromText(const QString& description);
    // face, size, bold, italic, underline, strikeout, angle joined by ", "; flags as "1"/"0".
    QString rg_ToText() const;
    void rg_CopyFrom(const rg_VelmoraZiTiLei1& other) { *this = other; }

    bool operator==(const rg_VelmoraZiTiLei1&) const = default;
};

}  // namespace rg_Velmora_MingLingJi
