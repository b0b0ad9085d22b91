#pragma once
// The one way the program asks the user a modal question or shows a message. The engine calls
// messageBox(); the UI library installs the real dialog (installQtMessageBox in platform/ui);
// tests install their own answerer, so no test ever blocks on a dialog.
#include <QString>

#include <functional>

class QObject;

namespace plat {

// Buttons, icons and answers with the values the program's callers use.
enum : int {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbAbortRetryIgnore = 0x2,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbRetryCancel = 0x5,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
};
enum : int { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

struct MessageBoxRequest {
    QObject* owner = nullptr;  // a QWidget, or nullptr for no owner window
    QString text;
    QString caption;
    int flags = MbOk;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows the message (texts as plain text) and returns the answer (IdOk, IdYes, ...).
int messageBox(QObject* owner, const QString& text, const QString& caption, int flags = MbOk | MbIconInformation);

// Replaces the handler and returns the previous one. Without a handler (no UI), the message goes
// to standard error and the answer is the first button's (IdOk, IdAbort, IdYes or IdRetry).
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace plat
