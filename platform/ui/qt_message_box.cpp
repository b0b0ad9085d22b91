/*
 * Shows message-box requests as modal Qt dialogs and turns the pressed button back into an Id
 * answer. installQtMessageBox() registers showQtMessageBox() as the handler, which unpacks a
 * request into owner, icon, button set and default button, then blocks in exec() until the box
 * closes. The choices list ties each Qt button to its answer and serves both to build the box and
 * to read the result.
 */
#include "platform/ui/qt_message_box.h"

#include "platform/message_box.h"
#include "platform/ui/window_place.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace plat {

namespace {

// Qt sizes a message box only as it shows; it is placed then, like every other window.
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base call comes first because it settles the size that the centring needs.
        QMessageBox::showEvent(event);
        ui::placeCentred(*this, parentWidget());
    }
};

int showQtMessageBox(const MessageBoxRequest& request)
{
    // A box without an owner still belongs to the window the user works in: it opens over it and
    // stays above it.
    QWidget* owner = qobject_cast<QWidget*>(request.owner);
    if (!owner)
        owner = QApplication::activeWindow();
    // The owner may be a child widget, so its top-level window becomes the parent.
    PlacedMessageBox box(owner ? owner->window() : nullptr);
    // Otherwise Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setWindowTitle(request.caption);
    // Bits 4 to 7 choose the icon and bits 0 to 3 the button set; an unknown set falls back to OK
    // alone.
    switch (request.flags & 0xF0) {
    case MbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case MbIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MbIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    QList<Choice> choices;
    switch (request.flags & 0xF) {
    case MbOkCancel:
        choices = {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
        break;
    case MbAbortRetryIgnore:
        choices = {{QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
        break;
    case MbYesNoCancel:
        choices = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
        break;
    case MbYesNo:
        choices = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
        break;
    case MbRetryCancel:
        choices = {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
        break;
    default:
        choices = {{QMessageBox::Ok, IdOk}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    // The buttons must exist before box.button() can find them below.
    box.setStandardButtons(buttons);
    // The texts the messages refer to ("点击[取消]"), whatever translation Qt has loaded.
    for (const Choice& c : choices)
        if (QAbstractButton* button = box.button(c.button))
            button->setText(messageBoxButtonText(c.answer));
    // Counts from 0 in the order of choices: MbYesNo with MbDefButton2 gives 1, so No is the
    // default. MbDefButton3 with two buttons gives 2, which is out of range, and Qt picks the
    // default itself.
    const int defaultIndex = (request.flags & MbDefButton3) ? 2 : (request.flags & MbDefButton2) ? 1 : 0;
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);
    const int result = box.exec();
    for (const Choice& c : choices)
        if (result == c.button)
            return c.answer;
    // Closed with the window's close box: the cancelling answer where there is one.
    for (const Choice& c : choices)
        if (c.answer == IdCancel || c.answer == IdNo)
            return c.answer;
    return IdOk;
}

}  // namespace

void installQtMessageBox() { setMessageBoxHandler(showQtMessageBox); }

// Has a text for every answer showQtMessageBox() offers, so no button there ends up blank.
QString messageBoxButtonText(int answer)
{
    switch (answer) {
    case IdOk:
        return QStringLiteral("确定");
    case IdCancel:
        return QStringLiteral("取消");
    case IdAbort:
        return QStringLiteral("中止");
    case IdRetry:
        return QStringLiteral("重试");
    case IdIgnore:
        return QStringLiteral("忽略");
    case IdYes:
        return QStringLiteral("是");
    case IdNo:
        return QStringLiteral("否");
    default:
        return QString();
    }
}

}  // namespace plat
