/*
 * Turns files dragged onto registered widgets into one event per dropped path. Registering a
 * window adds a record to a shared list and installs one common event filter, which passes drag
 * and drop events to rg_DropWindowProc. That decodes the URI list into local paths and fires
 * rg_FilesDropped on the object owning the window's record. A record lasts until its window or its
 * owner is destroyed, whichever comes first.
 */
#include "engine/ui/file_drop.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace rg_Velmora_MingLingJi {

std::vector<rg_VelmoraWenJianTuoFangLeiShuJu> rg_DropWindowList;

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

// The pointer is good only until the list next grows or shrinks, since records move then.
rg_VelmoraWenJianTuoFangLeiShuJu* findRecord(const QObject* window)
{
    for (auto& record : rg_DropWindowList) {
        if (record.window == window)
            return &record;
    }
    return nullptr;
}

// The one filter on every registered window; it also drops a window's record when the window goes.
class DropFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return rg_VelmoraWenJianTuoFangLei::rg_DropWindowProc(watched, event);
    }
};

DropFilter* dropFilter()
{
    // The application owns the filter; the QPointer turns null when it is deleted, so a later call
    // makes a new one.
    static QPointer<DropFilter> filter;
    if (!filter)
        filter = new DropFilter(QCoreApplication::instance());
    return filter;
}

QStringList pathsOf(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(UriListType))
        return {};
    return localPathsFromUriList(mime->data(UriListType));
}

}  // namespace

QStringList localPathsFromUriList(const QByteArray& uriList)
{
    QStringList paths;
    for (QByteArray line : uriList.split('\n')) {
        // Trimming also removes the "\r" that a CRLF line end leaves after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.size() < 5 || qstrnicmp(line.constData(), "file:", 5) != 0)
            continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            const qsizetype slash = rest.indexOf('/', 2);
            if (slash < 0)
                continue;
            const QByteArray host = rest.mid(2, slash - 2);
            if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
                continue;
            rest = rest.mid(slash);
        }
        if (!rest.startsWith('/'))
            continue;
        // The query and fragment are cut before decoding, so an escaped "#" stays in the name:
        // "/a%23b?x" is cut to "/a%23b" and gives "/a#b".
        const qsizetype end = std::min(rest.indexOf('?') < 0 ? rest.size() : rest.indexOf('?'),
                                       rest.indexOf('#') < 0 ? rest.size() : rest.indexOf('#'));
        const QByteArray bytes = QByteArray::fromPercentEncoding(rest.left(end));
        if (bytes.isEmpty() || bytes.contains('\0'))
            continue;  // names no file
        paths << plat::pathFromBytes(bytes);
    }
    return paths;
}

// The dot is kept: "a.tar.gz" gives ".gz". Without a dot the result is a null string.
QString droppedFileExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot);
}

rg_VelmoraWenJianTuoFangLei::~rg_VelmoraWenJianTuoFangLei()
{
    rg_FilesDropped.unbind();
    // No window may reach this object once it is gone: its windows take back their own handling.
    for (auto it = rg_DropWindowList.begin(); it != rg_DropWindowList.end();) {
        if (it->owner == this) {
            it->window->removeEventFilter(dropFilter());
            it->window->setAcceptDrops(it->previousAcceptDrops);
            it = rg_DropWindowList.erase(it);
        } else {
            ++it;
        }
    }
}

void rg_VelmoraWenJianTuoFangLei::rg_RegisterWindow(QWidget* window)
{
    // A window has at most one record: the first object to register it keeps it, and a later call
    // changes nothing.
    if (!window || findRecord(window))
        return;
    m_window = window;
    rg_VelmoraWenJianTuoFangLeiShuJu record;
    record.window = window;
    // Read before drops are switched on below, because the destructor restores this value.
    record.previousAcceptDrops = window->acceptDrops();
    record.owner = this;
    window->setAcceptDrops(true);
    DropFilter* filter = dropFilter();
    window->installEventFilter(filter);
    QObject::connect(window, &QObject::destroyed, filter, [window] {
        rg_DropWindowList.erase(std::remove_if(rg_DropWindowList.begin(), rg_DropWindowList.end(),
                                               [window](const auto& r) { return r.window == window; }),
                                rg_DropWindowList.end());
    });
    rg_DropWindowList.push_back(record);
}

QWidget* rg_VelmoraWenJianTuoFangLei::rg_Window() const
{
    // m_window is only compared until a record proves the window still exists, so a destroyed
    // window yields null.
    for (const auto& record : rg_DropWindowList) {
        if (record.window == m_window && record.owner == this)
            return m_window;
    }
    return nullptr;
}

bool rg_VelmoraWenJianTuoFangLei::rg_DropWindowProc(QObject* window, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    if (!findRecord(window))
        return false;
    // Qt's drag enter and drag move events derive from QDropEvent, so the cast holds for all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = pathsOf(drop->mimeData());
    if (paths.isEmpty())
        return false;  // not files: the window's own handling decides
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move are only accepted, which Qt needs before it delivers the drop.
    if (type != QEvent::Drop)
        return true;
    const qint32 count = qint32(paths.size());
    for (qint32 i = 0; i < count; ++i) {
        // A handler may destroy the window or the drop object: look the record up every time.
        const rg_VelmoraWenJianTuoFangLeiShuJu* record = findRecord(window);
        if (!record)
            break;
        rg_VelmoraWenJianTuoFangLei* owner = record->owner;
        owner->rg_FilesDropped.fire(owner, owner->rg_FilesDropped.extra(), count, i, paths[i],
                                    droppedFileExtension(paths[i]));
    }
    return true;
}

}  // namespace rg_Velmora_MingLingJi
