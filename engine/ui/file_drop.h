#pragma once
// Files dropped on a window from the file manager: a window registered with a drop object turns
// each drop of text/uri-list into one rg_FilesDropped event per local path, in the order of the
// list, and consumes the drop. Paths keep names that are not UTF-8 (percent-decoded to bytes, then
// converted losslessly). GUI thread only.
#include "platform/event.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QEvent;
class QObject;
class QWidget;

namespace rg_Velmora_MingLingJi {

class rg_VelmoraWenJianTuoFangLei;

// One registered window.
struct rg_VelmoraWenJianTuoFangLeiShuJu {
    QWidget* window = nullptr;
    bool previousAcceptDrops = false;  // restored when the drop object goes before its window
    rg_VelmoraWenJianTuoFangLei* owner = nullptr;
};

// The registered windows, in the order of registration. A record leaves the list when its window
// or its drop object is destroyed.
extern std::vector<rg_VelmoraWenJianTuoFangLeiShuJu> rg_DropWindowList;

class rg_VelmoraWenJianTuoFangLei {
public:
    rg_VelmoraWenJianTuoFangLei() = default;
    ~rg_VelmoraWenJianTuoFangLei();
    rg_VelmoraWenJianTuoFangLei(const rg_VelmoraWenJianTuoFangLei&) = delete;
    rg_VelmoraWenJianTuoFangLei& operator=(const rg_VelmoraWenJianTuoFangLei&) = delete;

    // Makes the window accept dropped files; a window already registered is left as it is.
    void rg_RegisterWindow(QWidget* window);
    // The window registered last through this object (nullptr before, or once it is gone).
    QWidget* rg_Window() const;

    // What the registered windows do with an event: true when it was a drop of files and is consumed.
    static bool rg_DropWindowProc(QObject* window, QEvent* event);

    // count and index of the path in its drop; the extension is the path's tail from its last "."
    // on, empty without a dot.
    plat::Event<void(rg_VelmoraWenJianTuoFangLei*, qint64, qint32 count, qint32 index, const QString& path,
                     const QString& extension)>
        rg_FilesDropped;

private:
    QWidget* m_window = nullptr;
};

// The local paths of a text/uri-list: file URIs without a host (or "localhost"), percent-decoded
// to bytes; other lines are left out.
QStringList localPathsFromUriList(const QByteArray& uriList);
// The tail of the path from its last "." on; empty when it holds none.
QString droppedFileExtension(const QString& path);

}  // namespace rg_Velmora_MingLingJi
