/*
 * Turns colour codes into plain 0x00BBGGRR values under two conventions, one for control members
 * and one for pickers; neither function keeps state.
 */
#include "platform/ui/colors.h"

namespace plat::ui {

qint32 resolveControlColor(qint32 code, qint32 controlDefault, qint32 parentBackground)
{
    switch (code) {
    case ColorButtonFace:
        return ButtonFaceColor;
    // With a default of 0xFF000000 and a parent background of 0x00123456, the second pass takes
    // the parent case and yields 0x00123456.
    case ColorControlDefault:
        // A default that is itself a code resolves once more (never -2 again).
        return controlDefault == ColorControlDefault
                   ? ButtonFaceColor
                   : resolveControlColor(controlDefault, ButtonFaceColor, parentBackground);
    case ColorParentBackground:
        return parentBackground == ColorParentBackground ? ButtonFaceColor : (parentBackground & 0x00FFFFFF);
    default:
        return code & 0x00FFFFFF;
    }
}

qint32 resolvePickerColor(qint32 code)
{
    if (code == -1)
        return 0x00FFFFFF;
    if (code == ColorParentBackground)
        return ButtonFaceColor;
    return code & 0x00FFFFFF;
}

}  // namespace plat::ui
