#pragma once
// The one way the program runs a modal pop-up or window other than a message box (pop-up menus,
// the folder-browse window): the caller hands over what it would show and how to show it; tests
// install an answerer that acts on the subject (picks an item, types, presses a button) and
// returns the answer instead, so no test ever blocks in a nested loop.
#include <QPoint>

#include <functional>

class QObject;
class QEventLoop;

namespace plat {

enum class ModalKind {
    PopupMenu,  // subject: the QMenu about to pop up; answer: the chosen item id, 0 for none
    Window,     // subject: the window about to run its loop; answer: the window's own result
};

struct ModalRequest {
    ModalKind kind = ModalKind::Window;
    QObject* subject = nullptr;
    QObject* owner = nullptr;  // the window that owns the pop-up, or nullptr
    QPoint position;           // where a pop-up appears, in screen coordinates
};

using ModalHandler = std::function<int(const ModalRequest&)>;

// Runs show() and returns its answer, or the installed handler's answer instead of showing.
int runModal(const ModalRequest& request, const std::function<int()>& show);

// Replaces the handler and returns the previous one; an empty handler restores showing.
ModalHandler setModalHandler(ModalHandler handler);

// Runs a nested loop until it is quit, or until the application's quit request arrives: that
// request ends every running loop, and the first one it reaches ends this one, so a window's wait
// never outlives the program's end.
void execUntilQuit(QEventLoop& loop);

// Hands the quit request that is posted to the application, and not handled yet, to the
// application now. Showing a window and starting an event loop drop such a request, so a window
// opened right after it would wait on after the program was told to end. True when there was one.
bool deliverPostedQuit();

}  // namespace plat
