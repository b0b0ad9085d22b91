/*
 * Connects the platform layer's clipboard setter to Qt's clipboard and reads text back from it,
 * giving an empty string when Qt offers none.
 */
#include "platform/ui/qt_clipboard.h"

#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plat {

void installQtClipboard()
{
    // The clipboard is looked up on each call, so no pointer outlives the application object.
    setClipboardSetter([](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
}

}  // namespace plat

namespace plat {

QString clipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString selectionText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

}  // namespace plat
