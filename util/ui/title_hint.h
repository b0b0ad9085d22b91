#pragma once
// Progress of long operations shown in the main window's caption, and two caption commands.
#include <QString>

class QWidget;

namespace rg_Velmora_MingLingJi {

// The main window stores itself here first thing after it is created; nothing clears it.
void registerMainWindow(QWidget* window);
QWidget* registeredMainWindow();

// Caption = saved caption + " - " + ("等待 " + wait + " 秒后，" when wait reads as a number above
// 0) + hint; an empty hint puts the saved caption back. The saved caption is the caption before
// the first hint. Without a registered main window a message box says so.
void rg_SetTitleHint(const QString& hint, const QString& waitSeconds = QString());

// The window's caption text.
QString rg_GetWindowText(const QWidget* window);
// Replaces every "[版本名称]" in the window's caption by the version text; a caption without it is
// not touched.
void rg_FillCaptionVersion(QWidget* window);

// The program's version text.
QString programVersionText();

// Tests: forget the saved caption and the registered window.
void resetTitleHintForTesting();

}  // namespace rg_Velmora_MingLingJi
