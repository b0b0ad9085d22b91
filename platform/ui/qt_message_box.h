#pragma once
#include <QString>

namespace plat {

// Installs the real dialog (QMessageBox) as the message-box handler. Called once at start-up.
void installQtMessageBox();

// The Chinese text of the button that gives `answer` (IdOk: "确定", IdCancel: "取消", IdYes: "是",
// IdNo: "否", ...); empty for a value that is no answer.
QString messageBoxButtonText(int answer);

}  // namespace plat
