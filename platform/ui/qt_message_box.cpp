#include "platform/ui/qt_message_box.h"

#include "platform/message_box.h"

#include <QMessageBox>
#include <QWidget>

namespace plat {

namespace {

int showQtMessageBox(const MessageBoxRequest& request)
{
    QMessageBox box(qobject_cast<QWidget*>(request.owner));
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setWindowTitle(request.caption);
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
    box.setStandardButtons(buttons);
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

}  // namespace plat
