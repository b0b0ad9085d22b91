#include "editor/status_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <iterator>

namespace rg_Quorin_app {

namespace {

// Pixels before the first field, between two fields and after the last, as QStatusBar lays out
// its own items: each field's frame lies 2 pixels around it.
constexpr int kLeft = 2;
constexpr int kGap = 6;
constexpr int kFrame = 2;
const QString kJoin = QStringLiteral(", ");
const QString kEllipsis = QStringLiteral("…");

}  // namespace

EditorStatusBar::EditorStatusBar(QWidget* parent, const std::vector<Field>& fields) : QStatusBar(parent)
{
    for (const Field& field : fields) {
        auto* label = new QLabel(field.text, this);
        // A path is shown as it is, never read as markup.
        label->setTextFormat(Qt::PlainText);
        m_fields.push_back({field.width, field.text, label});
    }
    if (!m_fields.empty())
        m_path = m_fields.back().text;
    arrange();
}

QString EditorStatusBar::fieldText(int index) const { return m_fields[size_t(index)].text; }

void EditorStatusBar::setFieldTexts(const QStringList& texts)
{
    bool changed = false;
    for (int i = 0; i < fieldCount() - 1 && i < texts.size(); ++i) {
        if (m_fields[size_t(i)].text != texts[i]) {
            m_fields[size_t(i)].text = texts[i];
            changed = true;
        }
    }
    if (changed)
        arrange();
}

void EditorStatusBar::setTimesAndPath(const QStringList& times, const QString& path)
{
    if (times == m_times && path == m_path)
        return;
    m_times = times;
    m_path = path;
    m_fields.back().text = lastFieldForms().value(0);
    arrange();
}

QStringList EditorStatusBar::lastFieldForms() const
{
    QStringList forms;
    // The display time goes first, then the read time.
    for (qsizetype kept = m_times.size(); kept >= 0; --kept) {
        QStringList parts = m_times.mid(0, kept);
        if (!m_path.isEmpty() || parts.isEmpty())
            parts.append(m_path);
        forms.append(parts.join(kJoin));
    }
    // Then the path's leading folders, whole ones only: "…/b/c.txt", down to "…/c.txt".
    const QStringList names = m_path.split(u'/');
    for (qsizetype first = names.value(0).isEmpty() ? 2 : 1; first < names.size(); ++first) {
        const QString tail = names.mid(first).join(u'/');
        if (!tail.isEmpty())
            forms.append(kEllipsis + u'/' + tail);
    }
    return forms;
}

void EditorStatusBar::arrange()
{
    const int count = fieldCount();
    if (count == 0)
        return;
    const int last = count - 1;
    // The labels draw in the bar's font.
    const QFontMetrics metrics = fontMetrics();
    const auto textWidth = [&](const QString& text) {
        return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width()) + 2;
    };
    // A field's own width moves in steps of four digits, so the fields stand still while the caret
    // moves.
    const int step = std::max(1, metrics.horizontalAdvance(QStringLiteral("0000")));
    std::vector<int> need(size_t(count), 0), roomy(size_t(count), 0);
    for (int i = 0; i < last; ++i) {
        const int w = textWidth(m_fields[size_t(i)].text);
        need[size_t(i)] = (w + step - 1) / step * step;
        roomy[size_t(i)] = std::max(need[size_t(i)], m_fields[size_t(i)].width);
    }
    int right = width() - kFrame;
    if (isSizeGripEnabled()) {
        if (const QSizeGrip* grip = findChild<QSizeGrip*>())
            right -= grip->sizeHint().width();
    }
    const int room = right - kLeft;

    std::vector<bool> shown(size_t(count), true);
    // Whether the shown fields fit, with the last field lastWidth wide (-1: not shown).
    const auto fits = [&](bool roomyWidths, int lastWidth) {
        int sum = 0, n = 0;
        for (int i = 0; i < last; ++i) {
            if (shown[size_t(i)]) {
                sum += roomyWidths ? roomy[size_t(i)] : need[size_t(i)];
                ++n;
            }
        }
        if (lastWidth >= 0) {
            sum += lastWidth;
            ++n;
        }
        return sum + std::max(0, n - 1) * kGap <= room;
    };

    const QStringList forms = lastFieldForms();
    int form = -1;
    bool roomyWidths = false;
    for (int f = 0; f < forms.size() && form < 0; ++f) {
        const int w = textWidth(forms[f]);
        if (f == 0 && fits(true, w)) {
            roomyWidths = true;
            form = 0;
        } else if (fits(false, w)) {
            form = f;
        }
    }
    if (form < 0) {
        // The last field goes, then the others, least useful first: the size in bytes, the line
        // count, the line breaks, the state, the encoding, the caret position.
        static constexpr int DropOrder[] = {3, 4, 2, 1, 5, 0};
        for (size_t k = 0;; ++k) {
            if (fits(true, -1)) {
                roomyWidths = true;
                break;
            }
            if (fits(false, -1) || k == std::size(DropOrder))
                break;
            if (DropOrder[k] < last)
                shown[size_t(DropOrder[k])] = false;
        }
    }

    bool gaveWay = form != 0;
    int x = kLeft;
    const int top = 1;
    const int h = std::max(0, height() - 2);
    for (int i = 0; i < count; ++i) {
        QLabel* label = m_fields[size_t(i)].label;
        const bool isLast = i == last;
        if (isLast ? form < 0 : !shown[size_t(i)]) {
            label->hide();
            label->setText(m_fields[size_t(i)].text);
            gaveWay = true;
            continue;
        }
        const QString text = isLast ? forms[form] : m_fields[size_t(i)].text;
        const int w =
            isLast ? std::max(textWidth(text), right - x) : (roomyWidths ? roomy[size_t(i)] : need[size_t(i)]);
        label->setText(text);
        label->setGeometry(x, top, w, h);
        label->show();
        x += w + kGap;
    }
    if (gaveWay) {
        QStringList whole;
        for (const Slot& slot : m_fields)
            whole.append(slot.text);
        setToolTip(whole.join(u'\n'));
    } else {
        setToolTip(QString());
    }
    update();
}

void EditorStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    arrange();
}

void EditorStatusBar::paintEvent(QPaintEvent* event)
{
    QStatusBar::paintEvent(event);
    // The frames QStatusBar draws around its own items.
    QPainter painter(this);
    for (const Slot& slot : m_fields) {
        if (slot.label->isHidden())
            continue;
        QStyleOption option;
        option.initFrom(this);
        option.rect = slot.label->geometry().adjusted(-kFrame, -1, kFrame, 1);
        option.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &painter, slot.label);
    }
}

void EditorStatusBar::changeEvent(QEvent* event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        arrange();
}

}  // namespace rg_Quorin_app
