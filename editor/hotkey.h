#pragma once
// The hotkey object: a list of objects and key codes and an event that a system-wide hotkey would
// fire. The editor holds one and registers no key with it, so it never fires; system-wide keys
// would need the desktop's help on Linux (key grabs under X11, a portal under Wayland).
#include "platform/event.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraReJianLei : public plat::EventReceiver {
public:
    rg_VelmoraReJianLei() = default;
    rg_VelmoraReJianLei(const rg_VelmoraReJianLei&) = delete;
    rg_VelmoraReJianLei& operator=(const rg_VelmoraReJianLei&) = delete;

    QList<QPointer<QObject>> rg_Objects;
    QList<qint32> rg_Keys;
    // (the object, the hotkey's number); answers 0.
    plat::Event<qint32(rg_VelmoraReJianLei*, qint32 number)> rg_HotkeyPressed;

    // Equality holds only between an object and itself.
    bool operator==(const rg_VelmoraReJianLei& other) const { return this == &other; }
};

}  // namespace rg_Velmora_MingLingJi
