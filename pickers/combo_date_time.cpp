// The combo box's date-time typing: the edit part holds "year/month/day hour:minute:second" (or a
// date or a time alone), and the user changes one part at a time with the arrow keys, the wheel
// and the digit keys, so the text keeps its layout. Digits fill a part and then move on to the
// next one, a separator moves on too, and the field never shows a value outside its part's range
// (no month or day 00, no 31st of a 30-day month). With the whole field selected (Ctrl+A, or the
// field empty) the typed digits and separators build a new date, date-time or time instead; it is
// written in the usual layout when the typing ends. A typed whole date that no calendar has (the
// 30th of February, a month 13) stays as typed, and the filter run refuses it by name: a digit is
// never moved into another part or dropped, which would run on another date without a word. A
// pasted date replaces the field.
#include "pickers/combo_box.h"

#include "platform/numbers.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "util/date_time.h"
#include "util/number_format.h"

#include <QKeyEvent>
#include <QLineEdit>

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

bool isSeparator(QChar c) { return c == u'/' || c == u'-' || c == u' ' || c == u':'; }

// What a part holds. Year to second in calendar order; Unknown where the layout has no part.
enum class PartKind { Year, Month, Day, Hour, Minute, Second, Unknown };

bool isDateText(const QString& text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('-')) || !text.contains(QLatin1Char(':'));
}

// The parts of a text in order, split at every separator.
QStringList partsOf(const QString& text)
{
    QStringList parts{QString()};
    for (QChar c : text) {
        if (isSeparator(c))
            parts.append(QString());
        else
            parts.last().append(c);
    }
    return parts;
}

// The part's kind by its place among the parts: a date text counts from the year, a time text
// from the hour.
PartKind kindAt(const QString& text, qint32 first)
{
    qint32 index = 0;
    for (qint32 i = 0; i < first && i < text.size(); ++i)
        index += isSeparator(text[i]) ? 1 : 0;
    if (!isDateText(text))
        index += 3;
    return index >= 0 && index <= 5 ? PartKind(index) : PartKind::Unknown;
}

// The day's last value: that of the month the text names, 31 while it names none.
qint32 lastDayOf(const QString& text)
{
    if (!isDateText(text))
        return 31;
    const QStringList parts = partsOf(text);
    if (parts.size() < 2)
        return 31;
    return daysInMonth(plat::parseInt32(parts[0]), plat::parseInt32(parts[1]));
}

struct PartRange {
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 digits = 2;
};

qint32 currentYear()
{
    rg_VelmoraRiJiShiJianLei now;
    now.rg_SetFromOleDate(currentLocalOleDate());
    return now.year();
}

// Up and Down step the year between 1990 and this year; typed digits may give any year.
enum class Use { Step, Typing };

PartRange rangeOf(PartKind kind, qint32 lastDay, Use use)
{
    switch (kind) {
    case PartKind::Year:
        return use == Use::Step ? PartRange{1990, currentYear(), 4} : PartRange{1, 9999, 4};
    case PartKind::Month:
        return PartRange{1, 12, 2};
    case PartKind::Day:
        return PartRange{1, lastDay, 2};
    case PartKind::Hour:
        return PartRange{0, 23, 2};
    case PartKind::Minute:
    case PartKind::Second:
        return PartRange{0, 59, 2};
    case PartKind::Unknown:
        break;
    }
    return PartRange{};
}

// --- a whole date typed afresh ----------------------------------------------------------------
// The entry holds digits and the usual separators only: "/" between the date's parts, " " before
// the time, ":" between the time's parts. Its first part is a year when it has more than two
// digits or a "/" follows it, an hour when a ":" follows it.

constexpr QStringView DateSeparators = u"// ::";
constexpr QStringView TimeSeparators = u"::";

struct EntryShape {
    QStringList parts;
    bool date = false;
    bool decided = false;
};

EntryShape shapeOf(const QString& entry)
{
    EntryShape s;
    s.parts = partsOf(entry);
    const qsizetype afterFirst = s.parts[0].size();
    const bool separated = afterFirst < entry.size();
    s.date = afterFirst > 2 || (separated && entry[afterFirst] == u'/');
    s.decided = s.date || separated;
    return s;
}

PartKind entryKind(const EntryShape& s, qsizetype index) { return PartKind(index + (s.date ? 0 : 3)); }

// The separator that would come next, or none when the layout has no further part.
QChar nextEntrySeparator(const QString& entry)
{
    const EntryShape s = shapeOf(entry);
    const qsizetype k = s.parts.size() - 1;
    if (s.date || s.parts[0].size() > 2)
        return k < qsizetype(DateSeparators.size()) ? DateSeparators[k] : QChar();
    return k < qsizetype(TimeSeparators.size()) ? TimeSeparators[k] : QChar();
}

// Whether more digits (or none) can make the last part a value of its range.
bool canComplete(const QString& part, const PartRange& range)
{
    if (part.size() > range.digits)
        return false;
    const qint32 value = plat::parseInt32(part);
    if (range.digits == 4) {
        // A year has all four digits: the smallest and largest endings bound what it can become.
        const qint32 missing = 4 - qint32(part.size());
        qint32 low = value, high = value;
        for (qint32 i = 0; i < missing; ++i) {
            low = low * 10;
            high = high * 10 + 9;
        }
        return high >= range.minimum && low <= range.maximum;
    }
    if (part.isEmpty())
        return true;
    if (value >= range.minimum && value <= range.maximum)
        return true;
    return part.size() == 1 && value * 10 <= range.maximum && value * 10 + 9 >= range.minimum;
}

// Whether the entry is the start of a real date, date-time or time.
bool isPossibleEntry(const QString& entry)
{
    if (entry.isEmpty())
        return true;
    const EntryShape s = shapeOf(entry);
    const QStringView separators = s.date ? DateSeparators : TimeSeparators;
    qsizetype k = 0;
    for (QChar c : entry) {
        if (!isSeparator(c))
            continue;
        if (k >= qsizetype(separators.size()) || c != separators[k])
            return false;
        ++k;
    }
    if (!s.decided)
        return true;  // one or two digits: the start of a year or of an hour
    qint32 lastDay = 31;
    for (qsizetype i = 0; i < s.parts.size(); ++i) {
        const QString& part = s.parts[i];
        const PartKind kind = entryKind(s, i);
        const PartRange range = rangeOf(kind, lastDay, Use::Typing);
        if (i + 1 < s.parts.size()) {
            const qint32 value = plat::parseInt32(part);
            if (part.isEmpty() || part.size() > range.digits || (kind == PartKind::Year && part.size() != 4) ||
                value < range.minimum || value > range.maximum)
                return false;
        } else if (!canComplete(part, range)) {
            return false;
        }
        if (kind == PartKind::Month)
            lastDay = daysInMonth(plat::parseInt32(s.parts[0]), plat::parseInt32(part));
    }
    return true;
}

// The entry in the usual layout, every part padded; empty while it is no whole date, date-time or
// time.
QString completedEntry(const QString& entry)
{
    if (entry.isEmpty() || !isPossibleEntry(entry))
        return {};
    const EntryShape s = shapeOf(entry);
    const qsizetype n = s.parts.size();
    if (!s.decided || !(n == 3 || (s.date && n == 6)) || s.parts.last().isEmpty())
        return {};
    QString text;
    qint32 lastDay = 31;
    for (qsizetype i = 0; i < n; ++i) {
        const PartKind kind = entryKind(s, i);
        const PartRange range = rangeOf(kind, lastDay, Use::Typing);
        const qint32 value = plat::parseInt32(s.parts[i]);
        if (value < range.minimum || value > range.maximum || (kind == PartKind::Year && s.parts[i].size() != 4))
            return {};
        if (i > 0)
            text += (s.date ? DateSeparators : TimeSeparators)[i - 1];
        text += rg_PadNumber(value, range.digits);
        if (kind == PartKind::Month)
            lastDay = daysInMonth(plat::parseInt32(s.parts[0]), value);
    }
    return text;
}

// Whether the entry's last part can take no further digit: all its digits are there, or one more
// would pass the range of any such part (a month that starts with 2, a day that starts with 4; a
// day that starts with 3 waits for its second digit in February too).
bool lastPartFull(const QString& entry)
{
    const EntryShape s = shapeOf(entry);
    if (!s.decided)
        return false;
    const QString& part = s.parts.last();
    const PartRange range = rangeOf(entryKind(s, s.parts.size() - 1), 31, Use::Typing);
    return !part.isEmpty() && (part.size() >= range.digits || plat::parseInt32(part) * 10 > range.maximum);
}

// The longest entry, "yyyy/mm/dd hh:mm:ss".
constexpr qsizetype MaxEntryLength = 19;

// The entry with one more typed character, or an empty text when it cannot take it. A digit after
// a full part starts the next one. A digit the part cannot take there is kept as typed, and so is
// all that follows it: the entry is then no date, shown as the user typed it.
QString extendedEntry(const QString& entry, QChar typed)
{
    const bool possible = isPossibleEntry(entry);
    if (typed.isDigit()) {
        if (possible && isPossibleEntry(entry + typed))
            return entry + typed;
        const QChar separator = nextEntrySeparator(entry);
        if (possible && !separator.isNull() && lastPartFull(entry) && isPossibleEntry(entry + separator + typed))
            return entry + separator + typed;
        if (entry.isEmpty() || entry.size() >= MaxEntryLength || (possible && !shapeOf(entry).decided))
            return {};
        return entry + typed;
    }
    if (entry.isEmpty() || isSeparator(entry.back()))
        return {};
    const QChar separator = nextEntrySeparator(entry);
    if (separator.isNull() || entry.size() >= MaxEntryLength || (possible && !isPossibleEntry(entry + separator)))
        return {};
    return entry + separator;
}

// A pasted or dropped text as a date in the usual layout, or an empty text.
QString pastedDateText(const QString& pasted)
{
    const QString text = pasted.trimmed();
    if (text.isEmpty())
        return {};
    rg_VelmoraRiJiShiJianLei value;
    if (value.rg_SetFromText(text) && value.isCalendarValid()) {
        const QString date =
            rg_PadNumber(value.year(), 4) + u'/' + rg_PadNumber(value.month(), 2) + u'/' + rg_PadNumber(value.day(), 2);
        const QString time = rg_PadNumber(value.hour(), 2) + u':' + rg_PadNumber(value.minute(), 2) + u':' +
                             rg_PadNumber(value.second(), 2);
        if (value.year() == -1)
            return time;
        return value.hour() == -1 ? date : date + u' ' + time;
    }
    // Digits and separators of any kind, read as if typed ("20240105" too).
    QString entry;
    for (QChar c : text) {
        if (!c.isDigit() && !isSeparator(c))
            return {};
        entry = extendedEntry(entry, c);
        if (entry.isEmpty())
            return {};
    }
    return completedEntry(entry);
}

}  // namespace

qint32 rg_VelmoraZuGeKuang1::rg_EditDateTimePart(qint32 key)
{
    if (key >= '0' && key <= '9') {
        typeDateTimeDigit(key - '0');
        return 1;
    }
    finishDateEntry();
    m_partAdvanced = false;

    const qint32 caret = editWidget() ? editSelectionStart() : 0;
    const QString text = editText();
    PartBounds part = partAround(text, caret);
    const auto selectPart = [this](const PartBounds& p) {
        selectEdit(p.before + 1, p.end);
        rg_TypedDigits = 0;
    };

    if (key == -1) {
        // A click or a chosen example: the day typed last is the one to keep.
        m_wantedDay = 0;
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
    const PartKind kind = kindAt(text, first);
    const PartRange range = rangeOf(kind, lastDayOf(text), Use::Step);
    const QString partText = text.mid(first, part.end - first);

    if (key == plat::ui::VkUp || key == plat::ui::VkDown) {
        qint32 v = plat::parseInt32(partText);
        if (key == plat::ui::VkUp)
            v = v >= range.maximum || v < range.minimum ? range.minimum : v + 1;
        else
            v = v <= range.minimum || v > range.maximum ? range.maximum : v - 1;
        selectEdit(first, part.end);
        replaceEditSelection(rg_PadNumber(v, range.digits));
        if (kind == PartKind::Day)
            m_wantedDay = 0;
        keepDayInMonth();
        selectEdit(first, first + range.digits);
        rg_TypedDigits = 0;
        return 1;
    }
    return 1;
}

bool rg_VelmoraZuGeKuang1::wholeEditSelected() const
{
    const QString text = editText();
    return text.isEmpty() || (m_line && m_line->selectedText().size() == text.size());
}

bool rg_VelmoraZuGeKuang1::dateEntryActive() const { return !m_dateEntry.isEmpty() && editText() == m_dateEntry; }

void rg_VelmoraZuGeKuang1::showDateEntry(const QString& entry)
{
    m_dateEntry = entry;
    m_wantedDay = 0;
    setEditText(entry);
    selectEdit(qint32(entry.size()), qint32(entry.size()));
    rg_TypedDigits = 0;
    m_partAdvanced = false;
}

void rg_VelmoraZuGeKuang1::finishDateEntry()
{
    if (!dateEntryActive()) {
        m_dateEntry.clear();
        return;
    }
    // A whole date takes the usual layout; an unfinished one stays as typed, and the filter run
    // refuses it by name.
    const QString done = completedEntry(m_dateEntry);
    m_dateEntry.clear();
    if (done.isEmpty())
        return;
    setEditText(done);
    const PartBounds last = partAround(done, qint32(done.size()));
    selectEdit(last.before + 1, last.end);
}

void rg_VelmoraZuGeKuang1::typeDateTimeDigit(qint32 digit)
{
    const QChar typed = QChar(u'0' + digit);
    if (!dateEntryActive())
        m_dateEntry.clear();
    if (!m_dateEntry.isEmpty() || wholeEditSelected()) {
        // A new date typed over the whole field.
        const QString entry = extendedEntry(m_dateEntry, typed);
        if (!entry.isEmpty())
            showDateEntry(entry);
        return;
    }
    m_partAdvanced = false;
    const QString text = editText();
    const PartBounds part = partAround(text, editSelectionStart());
    const qint32 first = part.before + 1;
    // A day is typed as in any month (the 30th of February waits for its 0, not for the hour) and
    // then kept to the month, as the arrows keep it.
    const PartRange range = rangeOf(kindAt(text, first), 31, Use::Typing);

    // The digits typed so far, then this one; a value that cannot be starts the part over.
    qint32 typedCount = rg_TypedDigits;
    qint64 value = typedCount != 0 ? qint64(m_typedValue) * 10 + digit : digit;
    const auto full = [&] { return typedCount + 1 >= range.digits || value * 10 > range.maximum; };
    if (typedCount != 0 && (value > range.maximum || (full() && value < range.minimum))) {
        typedCount = 0;
        value = digit;
    }
    if (value > range.maximum || (full() && value < range.minimum))
        return;  // no value of this part starts so
    const bool complete = full();
    // An unfinished part shows the smallest value it may still become.
    const qint32 end = first + range.digits;
    selectEdit(first, part.end);
    replaceEditSelection(rg_PadNumber(qint32(std::max<qint64>(value, range.minimum)), range.digits));
    if (kindAt(text, first) == PartKind::Day)
        m_wantedDay = 0;
    keepDayInMonth();
    selectEdit(first, end);
    if (!complete) {
        rg_TypedDigits = typedCount + 1;
        m_typedValue = qint32(value);
        return;
    }
    rg_TypedDigits = 0;
    const QString now = editText();
    if (end < now.size()) {
        const PartBounds next = partAround(now, end + 1);
        selectEdit(next.before + 1, next.end);
        m_partAdvanced = true;
    }
}

void rg_VelmoraZuGeKuang1::typeDateTimeSeparator()
{
    if (dateEntryActive()) {
        const QString entry = extendedEntry(m_dateEntry, u'/');
        if (!entry.isEmpty())
            showDateEntry(entry);
        return;
    }
    // Right after a part was filled the next one is selected already.
    if (std::exchange(m_partAdvanced, false) || wholeEditSelected())
        return;
    rg_EditDateTimePart(plat::ui::VkRight);
}

void rg_VelmoraZuGeKuang1::keepDayInMonth()
{
    const QString text = editText();
    if (!isDateText(text))
        return;
    const QStringList parts = partsOf(text);
    if (parts.size() < 3 || parts[2].isEmpty())
        return;
    // The day the user chose comes back when the month has it again: the 31st, cut to the 30th
    // while the month passes through April, is the 31st again in May.
    const qint32 shown = plat::parseInt32(parts[2]);
    const qint32 wanted = m_wantedDay > 0 ? m_wantedDay : shown;
    const qint32 day = std::min(wanted, lastDayOf(text));
    m_wantedDay = day == wanted ? 0 : wanted;
    if (day == shown)
        return;
    const qint32 dayStart = qint32(parts[0].size() + parts[1].size()) + 2;
    selectEdit(dayStart, dayStart + qint32(parts[2].size()));
    replaceEditSelection(rg_PadNumber(day, 2));
}

void rg_VelmoraZuGeKuang1::pasteDateTime(const QString& pasted)
{
    finishDateEntry();
    const QString date = pastedDateText(pasted);
    if (!date.isEmpty()) {
        m_wantedDay = 0;
        setEditText(date);
        selectEdit(0, qint32(partAround(date, 0).end));
        rg_TypedDigits = 0;
        m_partAdvanced = false;
        return;
    }
    // Digits alone go into the selected part as if typed.
    const QString digits = pasted.trimmed();
    if (digits.isEmpty() || wholeEditSelected())
        return;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return;
    for (QChar c : digits)
        typeDateTimeDigit(c.unicode() - u'0');
}

void rg_VelmoraZuGeKuang1::dateTimeKeyPress(QKeyEvent* key)
{
    // A modifier pressed on its own (Shift for ":") is part of the next key, not a key of its own.
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return;
    default:
        break;
    }
    if (key->matches(QKeySequence::SelectAll)) {
        finishDateEntry();
        if (m_line)
            m_line->selectAll();
        rg_TypedDigits = 0;
        m_partAdvanced = false;
        return;
    }
    if (key->matches(QKeySequence::Paste)) {
        pasteDateTime(plat::clipboardText());
        return;
    }
    const QString typed = key->text();
    if (typed.size() == 1 && isSeparator(typed[0])) {
        typeDateTimeSeparator();
        return;
    }
    if (key->key() == Qt::Key_Backspace && dateEntryActive()) {
        QString entry = m_dateEntry;
        entry.chop(1);
        if (entry.isEmpty()) {
            m_dateEntry.clear();
            setEditText(QString());
        } else {
            showDateEntry(entry);
        }
        return;
    }
    rg_EditDateTimePart(plat::ui::virtualKeyOf(key));
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
