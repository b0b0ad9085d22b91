#include "util/path_commands.h"

namespace rg_Velmora_MingLingJi {

QString rg_GetParentPath(const QString& path, bool /*useSlash*/, bool belowRoot)
{
    const qsizetype m = path.lastIndexOf(u'/');
    if (m < 0)
        return {};
    if (!belowRoot) {
        if (m == 0)
            return path.size() > 1 ? QStringLiteral("/") : QString();  // "/" has no parent
        return path.left(m);
    }
    qsizetype rootEnd = -1;  // first position after the root marker
    const qsizetype scheme = path.indexOf(u"://");
    if (scheme >= 0)
        rootEnd = scheme + 3;
    else if (path.startsWith(u'/'))
        rootEnd = 1;
    if (rootEnd < 0)
        return path.left(m);
    if (m <= rootEnd)
        return {};
    return path.mid(rootEnd, m - rootEnd);
}

QString rg_GetParentFolderName(const QString& path) { return rg_GetFileName(rg_GetParentPath(path)); }

QString rg_GetFileName(const QString& path, bool /*useSlash*/)
{
    const qsizetype m = path.lastIndexOf(u'/');
    return m < 0 ? path : path.mid(m + 1);
}

QString rg_GetNameWithoutExtension(const QString& path)
{
    const QString name = rg_GetFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString rg_GetExtension(const QString& path)
{
    const QString name = rg_GetFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace rg_Velmora_MingLingJi
