#pragma once
// Line-break normalisation of texts pasted or loaded into the editor.
#include <QString>

namespace rg_Velmora_MingLingJi {

// Replaces every CR not followed by LF and every LF not preceded by CR by lineBreak; CR LF pairs
// stay as they are.
void rg_NormalizeLineBreaks(QString& text, const QString& lineBreak);

}  // namespace rg_Velmora_MingLingJi
