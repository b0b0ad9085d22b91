#pragma once
// Asking for the name of a file to save, in Qt's own file dialog run through the replaceable
// modal function (tests answer it). GUI thread only.
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace rg_Velmora_MingLingJi {

// Shows the save dialog for the owner window (nullptr: none). filterList alternates descriptions
// and patterns separated by "|" ("txt文件|*.txt|全部文件|*.*"); the first pattern's extension is the
// default suffix ("txt" when it has none or it is "*"). A non-empty filePath is the proposed name,
// an empty title keeps the dialog's own. Choosing an existing file asks before replacing it. True
// with the chosen path in filePath; false, filePath unchanged, on cancel.
// "txt文件|*.txt|全部文件|*.*" as Qt's name filters "txt文件 (*.txt)" and "全部文件 (*)".
QStringList qtNameFilters(const QString& filterList);

// The list of Qt's own file dialog shows sizes, types and dates as under zh_CN ("15 字节", "纯文本文档",
// "2026/12/18 03:49") in every locale: Qt formats them by the locale the program started in. Call it
// before the dialog is shown.
void showFileCellsInChinese(QFileDialog& dialog);

bool rg_AskSaveFileName(QWidget* owner, QString& filePath, const QString& filterList, const QString& title);

}  // namespace rg_Velmora_MingLingJi
