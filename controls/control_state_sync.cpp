// The sync operations of the control-state store: they read and write the widgets themselves.
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/control_state_store.h"
#include "controls/radio_group.h"
#include "pickers/combo_box.h"
#include "platform/numbers.h"
#include "platform/ui/control.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "platform/ui/text_menu.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>

namespace rg_Velmora_MingLingJi {

namespace {

// These prefixes become part of the keys in the settings file, so changing one leaves values saved
// under the old prefix unread. The window prefix is left open: rg_SyncWindowPosition appends the
// scale and the closing ">".
const QString kWindowPrefix = QStringLiteral("窗口位置<DPI");
const QString kEditPrefix = QStringLiteral("编辑框");
const QString kComboPrefix = QStringLiteral("组合框");
const QString kCheckBoxPrefix = QStringLiteral("Velmora选中框");
const QString kRadioGroupPrefix = QStringLiteral("Velmora选中框单选类");
const QString kButtonPrefix = QStringLiteral("Velmora按钮");
const QString kMenuPrefix = QStringLiteral("菜单");

// The numbers are stored as the fifth field of a window's value, so they must stay as they are for
// saved positions to be understood.
enum WindowState : qint32 { Normal = 0, Minimised = 2, Maximised = 3 };

// Qt can report a window as minimised and maximised at once. Minimised is tested first, so such a
// window is stored as 2 and the next restore leaves it alone.
qint32 stateOf(const QWidget& window)
{
    const Qt::WindowStates state = window.windowState();
    if (state & Qt::WindowMinimized)
        return Minimised;
    if (state & Qt::WindowMaximized)
        return Maximised;
    return Normal;
}

// The outer rectangle: the frame included for a top-level window, the geometry in the parent's
// client area for a child.
QRect outerRect(const QWidget& window) { return window.isWindow() ? window.frameGeometry() : window.geometry(); }

// A whole decimal number and nothing else.
std::optional<qint32> wholeNumber(const QString& part)
{
    // The ok flag tells a real 0 from text that is no number: "0" gives 0, while "12.5", "12px"
    // and an empty part give no value.
    bool ok = false;
    const qint32 value = part.toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// A rectangle that no screen shows (its monitor is gone) moves into the primary screen's
// available area, centred, shrunk only where it does not fit.
QRect reachableRect(const QRect& rect)
{
    // Overlapping one screen's available area by a single pixel is enough to keep the rectangle as
    // it is. The coordinates must be those of the desktop, so child windows must not come through
    // here.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().intersects(rect))
            return rect;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    // With an available area of 1920 x 1040 at 0,0, a lost 800 x 600 rectangle lands at (1920 -
    // 800) / 2 = 560 and (1040 - 600) / 2 = 220. A size larger than the area is cut to it, which
    // makes the offset 0.
    const QRect area = primary->availableGeometry();
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

// Takes the frame off an outer size: 800 x 600 with a frame of 16 x 39 gives 784 x 561. The floor
// of 1 keeps a stored size smaller than the frame from turning into an empty or negative client
// size.
QSize clientSize(const QSize& outer, const QSize& frame)
{
    return QSize(std::max(1, outer.width() - frame.width()), std::max(1, outer.height() - frame.height()));
}

// A window that has not been shown has no frame yet: it first takes the outer size as its client
// size, and once it shows with a frame it gives the frame back, so the window does not grow by its
// frame at every start.
class FrameFix : public QObject {
public:
    // The window is the parent and so owns this object; if it is destroyed before it is ever
    // shown, the fix goes with it.
    FrameFix(QWidget& window, QSize outer) : QObject(&window), m_window(&window), m_outer(outer)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            // Only the first show counts, so the filter comes off before the correction is queued;
            // a later hide and show does not shrink the window again.
            m_window->removeEventFilter(this);
            // The frame may not be known yet while the show event is being delivered, so measuring
            // waits for the next turn of the event loop. Passing this as context cancels the call
            // if the object dies first.
            QTimer::singleShot(0, this, [this] {
                const QSize frame = m_window->frameGeometry().size() - m_window->size();
                // The size is corrected only while it is still the one placeWindow set. A window
                // resized or maximised in the meantime keeps its new size, and one without a frame
                // needs nothing.
                if (!frame.isNull() && m_window->size() == m_outer)
                    m_window->resize(clientSize(m_outer, frame));
                deleteLater();
            });
        }
        // The event is only observed; returning true would keep it from the window.
        return false;
    }

private:
    QWidget* m_window;
    QSize m_outer;
};

void placeWindow(QWidget& window, QRect rect)
{
    // A child has no frame and its rectangle is relative to its parent, so the screen check and
    // the frame arithmetic below do not apply.
    if (!window.isWindow()) {
        window.setGeometry(rect);
        return;
    }
    rect = reachableRect(rect);
    // The stored size includes the frame; resize() takes the client size.
    const QSize frame = window.frameGeometry().size() - window.size();
    // For a window without a known frame the difference is zero, so the full outer size becomes
    // the client size until FrameFix corrects it. move() takes the frame's corner, which matches
    // the corner outerRect saved.
    window.resize(clientSize(rect.size(), frame));
    window.move(rect.topLeft());
    if (frame.isNull() && !window.isVisible())
        new FrameFix(window, rect.size());
}

// A single-line text is returned untouched. A widget that is none of the three edit types yields
// an empty text.
QString editText(const QWidget& editBox)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&editBox))
        return line->text();
    QString text;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&editBox))
        text = plain->toPlainText();
    else if (const auto* rich = qobject_cast<const QTextEdit*>(&editBox))
        text = rich->toPlainText();
    // Stored with CR LF, so the store keeps the line breaks out of the settings file.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Existing pairs were first reduced to LF; without that step "a\r\nb" would become "a\r\r\nb"
    // and gain a CR at each save.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Setting the text clears the widget's undo history and can emit textChanged, so slots connected
// before the restore run during it.
void setEditText(QWidget& editBox, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(&editBox)) {
        line->setText(text);
        return;
    }
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&editBox))
        plain->setPlainText(lines);
    else if (auto* rich = qobject_cast<QTextEdit*>(&editBox))
        rich->setPlainText(lines);
}

// The free text a control carries for its window; a plain Qt widget keeps it as its "tagText"
// property.
QString tagTextOf(const QWidget& widget)
{
    // Both branches give an empty text when nothing was set, because a missing property converts
    // to an empty string.
    if (const auto* control = dynamic_cast<const plat::ui::Control*>(&widget))
        return control->tagText();
    return widget.property("tagText").toString();
}

}  // namespace

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncWindowPosition(QWidget& window, const QString& name)
{
    // The scale is part of the key, so positions saved at different scales do not overwrite each
    // other. At a factor of 1.5 the prefix reads "窗口位置<DPI1.5>".
    const QString prefix = kWindowPrefix + scaleText(plat::ui::scaleFactor()) + u'>';
    const QString key = keyForObject(window, prefix, name, [&] { return window.windowTitle(); });

    if (rg_ModeFlag != 0) {
        // A minimised or maximised window is saved with its current rectangle, not its normal one.
        // Restoring ignores the four numbers for those two states.
        const QRect rect = outerRect(window);
        rg_SetText(key, QStringLiteral("%1,%2,%3,%4,%5")
                            .arg(rect.left())
                            .arg(rect.top())
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(stateOf(window)));
        return;
    }

    // Holding Ctrl while a window opens leaves it where it was created.
    if (plat::ui::isKeyHeld(plat::ui::VkControl))
        return;
    QStringList parts;
    // Parts are trimmed and empty ones dropped, so "10, 20,,800,600" reads as 10, 20, 800, 600. An
    // empty value leaves no parts and ends the restore.
    for (const QString& part : rg_GetText(key).split(u',')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (parts.isEmpty())
        return;
    // Padding makes the indexes 0 to 4 valid for a short value. A padded rectangle field then
    // fails wholeNumber, and the window stays where it is.
    while (parts.size() < 5)
        parts.append(QString());
    const qint32 state = plat::parseInt32(parts[4], 10);
    // The state is judged before the numbers, so a maximised window is restored even if its
    // rectangle is unusable.
    if (state == Maximised) {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    if (state == Minimised)
        return;
    // Only four whole numbers with a real size place the window: anything else would put it where
    // the user cannot find it.
    std::array<qint32, 4> numbers{};
    // All four numbers are read before the window is touched, so a bad last field cannot leave it
    // half placed.
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint32> number = wholeNumber(parts[i]);
        if (!number)
            return;
        numbers[size_t(i)] = *number;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return;
    placeWindow(window, QRect(numbers[0], numbers[1], numbers[2], numbers[3]));
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncEditBox(QWidget& editBox, const QString& name)
{
    const QString key = keyForObject(editBox, kEditPrefix, name, [&] { return tagTextOf(editBox); });
    // The present text doubles as the default, so a box without a stored value keeps what it
    // shows.
    const QString current = editText(editBox);
    if (rg_ModeFlag != 0)
        rg_SetText(key, current);
    else
        setEditText(editBox, rg_GetText(key, current));
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncComboBox(ComboBox& comboBox, const QString& name, qint32 what)
{
    const QString key = keyForObject(comboBox, kComboPrefix, name, [&] {
        return comboBox.rg_Caption.isEmpty() ? comboBox.tagText() : comboBox.rg_Caption;
    });
    // The colour has a key of its own, so it never overwrites an index stored for the same
    // control. The present colour, index or text is read first in each branch and serves as the
    // default.
    if (what == 0 && comboBox.rg_ColorMode > 0) {
        const QString colorKey = key + QStringLiteral(".颜色");
        const qint32 color = comboBox.rg_GetColor();
        if (rg_ModeFlag != 0)
            rg_SetInt(colorKey, color);
        else
            comboBox.rg_SetColor(rg_GetInt(colorKey, color));
    } else if (what == 0) {
        const qint32 index = comboBox.rg_GetCurrentIndex();  // -1 when out of range
        if (rg_ModeFlag != 0)
            rg_SetInt(key, index);
        else
            comboBox.rg_SetCurrentIndex(rg_GetInt(key, index));
    } else if (what == 1) {
        // The text is independent of the colour mode. A window that keeps both choice and text
        // makes two calls, with what 0 and 1.
        const QString textKey = key + QStringLiteral(".内容");
        const QString text = comboBox.rg_GetText();
        if (rg_ModeFlag != 0)
            rg_SetText(textKey, text);
        else
            comboBox.rg_SetText(rg_GetText(textKey, text));
    }
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncCheckBox(CheckBox& checkBox, const QString& name)
{
    const QString key = keyForObject(checkBox, kCheckBoxPrefix, name, [&] { return checkBox.rg_GetCaption(); });
    const bool checked = checkBox.rg_Checked != 0;
    if (rg_ModeFlag != 0) {
        rg_SetBool(key, checked);
        return;
    }
    // The comparison is between truth values: with rg_Checked at 2 and true stored, nothing is
    // written and the 2 stays.
    const bool stored = rg_GetBool(key, checked);
    if (stored != checked) {
        checkBox.rg_Checked = stored ? 1 : 0;
        checkBox.rg_Redraw();
    }
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncRadioGroup(RadioGroup& group, const QString& name)
{
    const QString key =
        keyForReceiver(group, kRadioGroupPrefix, name, [&] { return QString::number(group.tagNumber); });
    const qint32 index = group.rg_GetCheckedIndex();
    if (rg_ModeFlag != 0) {
        rg_SetInt(key, index);
        return;
    }
    const qint32 wanted = rg_GetInt(key, index);
    // With 2 stored in a group of four, the member at 2 gets 1 and the others 0; a stored -1
    // matches no member and clears them all. A null member is skipped but still takes up its
    // index.
    for (qsizetype i = 0; i < group.rg_Members.size(); ++i) {
        CheckBox* member = group.rg_Members[i];
        if (!member)
            continue;
        const qint32 checked = i == wanted ? 1 : 0;
        if (member->rg_Checked != checked) {
            member->rg_Checked = checked;
            member->rg_Redraw();
        }
    }
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncButtonText(Button& button, const QString& name, bool large)
{
    const QString key = keyForObject(button, kButtonPrefix, name, [&] { return button.rg_GetCaption(); });
    const QString tag = button.tagText();
    // Large and ordinary values are kept in different places, so a button must be saved and
    // restored with the same large flag.
    if (rg_ModeFlag != 0) {
        if (large)
            rg_WriteLargeValue(key, tag);
        else
            rg_SetText(key, tag);
        return;
    }
    button.setTagText(large ? rg_ReadLargeValue(key, tag) : rg_GetText(key, tag));
}

void rg_VelmoraMFCZuJianPeiZhiLei::rg_SyncMenuChecks(qint32 commandId, const QString& name, plat::ui::TextMenu& menu)
{
    // Without a name, the cached key depends on the command id alone, so items in different menus
    // with the same id share one stored value.
    const bool exists = menu.item(commandId) != nullptr;
    const QString key =
        keyForMenuItem(commandId, exists, kMenuPrefix, name, [&] { return menu.itemCaption(commandId); });
    const bool checked = menu.isItemChecked(commandId);
    if (rg_ModeFlag != 0)
        rg_SetBool(key, checked);
    else
        menu.setItemChecked(commandId, rg_GetBool(key, checked));
}

}  // namespace rg_Velmora_MingLingJi
