#pragma once
// A position and a text-cell size on a window. The input box keeps the size of one text cell
// of its edit area in it (average character width and line height) for estimating how tall a
// wrapped text gets.
#include <QtGlobal>

namespace rg_Velmora_MingLingJi {

struct rg_VelmoraWeiZhiLei {
    qint32 deriveEnds = 1;  // non-zero: setting the cell size also sets right and bottom
    qint32 x = 0;
    qint32 y = 0;
    qint32 right = 0;   // x + cell width - 1
    qint32 bottom = 0;  // y + cell height - 1
    qint32 cellWidth = 0;
    qint32 cellHeight = 0;
    qint32 reserved1 = 0;  // kept for the record's layout; nothing uses them
    qint32 reserved2 = 0;
    qint32 reserved3 = 0;
    qint32 reserved4 = 0;

    void setCellWidth(qint32 width)
    {
        cellWidth = width;
        if (deriveEnds)
            right = qint32(qint64(x) + width - 1);
    }
    void setCellHeight(qint32 height)
    {
        cellHeight = height;
        if (deriveEnds)
            bottom = qint32(qint64(y) + height - 1);
    }
    void rg_CopyFrom(const rg_VelmoraWeiZhiLei& other) { *this = other; }
    void rg_Reset() { *this = rg_VelmoraWeiZhiLei(); }

    friend bool operator==(const rg_VelmoraWeiZhiLei&, const rg_VelmoraWeiZhiLei&) = default;
};

}  // namespace rg_Velmora_MingLingJi
