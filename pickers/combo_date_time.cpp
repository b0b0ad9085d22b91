// The combo box's date-time typing: the edit part holds "year/month/day hour:minute:second" (or a
// date or a time alone), and the user changes one part at a time with the arrow keys, the wheel
// and the digit keys, so the text keeps its layout.
#include "pickers/combo_box.h"

#include "platform/numbers.h"
#include "platform/ui/input_state.h"
#include "util/date_time.h"
#include "util/number_format.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;

namespace {

struct PartBounds {
    qint32 before = -1;  // the separator in front of the part, -1 at the start
    qint32 end = 0;      // the separator after it, or the text's length
};

qint32 firstAtOrAfter(const QString& text, qint32 from, QChar ch)
{
    return from > text.size() ? -1 : qint32(text.indexOf(ch, from));
}

qint32 lastBefore(const QString& text, qint32 end, QChar ch)
{
    return end <= 0 ? -1 : qint32(text.lastIndexOf(ch, end - 1));
}

// The separator kinds are tried in a fixed order, and the first kind found wins.
PartBounds partAround(const QString& text, qint32 caret)
{
    PartBounds p;
    p.end = qint32(text.size());
    for (QChar ch : {QChar('/'), QChar('-'), QChar(' '), QChar(':')}) {
        const qint32 at = firstAtOrAfter(text, caret, ch);
        if (at >= 0) {
            p.end = at;
            break;
        }
    }
    for (QChar ch : {QChar(':'), QChar(' '), QChar('-'), QChar('/')}) {
        const qint32 at = lastBefore(text, p.end, ch);
        if (at >= 0) {
            p.before = at;
            break;
        }
    }
    return p;
}

struct PartRange {
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 digits = 2;
    bool year = false;
};

qint32 currentYear()
{
    rg_VelmoraRiJiShiJianLei now;
    now.rg_SetFromOleDate(currentLocalOleDate());
    return now.year();
}

PartRange rangeOf(const QString& text, qint32 first)
{
    const bool isDate =
        text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('-')) || !text.contains(QLatin1Char(':'));
    PartRange r;
    if (isDate) {
        switch (first) {
        case 0:
            return PartRange{1990, currentYear(), 4, true};
        case 5:
            return PartRange{1, 12, 2, false};
        case 8:
            return PartRange{1, 31, 2, false};
        case 11:
            return PartRange{0, 23, 2, false};
        case 14:
        case 17:
            return PartRange{0, 59, 2, false};
        default:
            return r;
        }
    }
    switch (first) {
    case 0:
        return PartRange{0, 23, 2, false};
    case 3:
    case 6:
        return PartRange{0, 59, 2, false};
    default:
        return r;
    }
}

}  // namespace

qint32 rg_VelmoraZuGeKuang1::rg_EditDateTimePart(qint32 key)
{
    const qint32 caret = editWidget() ? editSelectionStart() : 0;
    const QString text = editText();
    PartBounds part = partAround(text, caret);
    const auto selectPart = [this](const PartBounds& p) {
        selectEdit(p.before + 1, p.end);
        rg_TypedDigits = 0;
    };

    if (key == -1) {
        selectPart(part);
        return 0;
    }
    if (key == plat::ui::VkLeft) {
        if (part.before != -1)
            selectPart(partAround(text, part.before));
        return 1;
    }
    if (key == plat::ui::VkRight) {
        if (part.end != text.size())
            selectPart(partAround(text, part.end + 1));
        return 1;
    }

    const qint32 first = part.before + 1;
    const PartRange range = rangeOf(text, first);
    const QString partText = text.mid(first, part.end - first);

    if (key == plat::ui::VkUp || key == plat::ui::VkDown) {
        qint32 v = plat::parseInt32(partText);
        if (key == plat::ui::VkUp)
            v = v >= range.maximum ? range.minimum : v + 1;
        else
            v = v <= range.minimum ? range.maximum : v - 1;
        selectEdit(first, part.end);
        replaceEditSelection(rg_PadNumber(v, range.digits));
        selectEdit(first, first + range.digits);
        rg_TypedDigits = 0;
        return 1;
    }

    if (key >= '0' && key <= '9') {
        const qint32 d = key - '0';
        const qint32 start = editSelectionStart();
        const qint32 n = rg_TypedDigits != 0 ? plat::parseInt32(partText) : 0;
        const qint64 candidate = qint64(n) * 10 + d;
        if ((candidate >= range.minimum && candidate <= range.maximum) || range.year) {
            replaceEditSelection(rg_PadNumber(qint32(candidate), range.digits));
        } else {
            rg_TypedDigits = 0;
            replaceEditSelection(rg_PadNumber(d, 2));
        }
        selectEdit(start, start + range.digits);
        ++rg_TypedDigits;
        if (rg_TypedDigits >= range.digits)
            rg_TypedDigits = 0;
        return 1;
    }
    return 1;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
