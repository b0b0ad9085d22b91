#pragma once
// The reasons of failed system calls as the user reads them. The program speaks only Chinese, and
// the system's messages follow the locale (English under C): every reason shown for an errno value
// or a GIO error is made here.
#include <QString>

struct _GError;

namespace plat {

// The reason for an errno value: a Chinese text for the common ones, the system's own text only
// for the rare rest.
QString errorText(int errnoValue);

// What a GIO call was doing, where one error code means different things.
enum class GioAction { Trash, Open };

// The reason for a GIO error: by its code where GIO gives one, else by the errno whose system
// text ends GIO's message, else GIO's message itself. An absent error gives an empty text.
QString gioErrorText(const _GError* error, GioAction action);

}  // namespace plat
