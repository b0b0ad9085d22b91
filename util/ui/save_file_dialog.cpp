#include "util/ui/save_file_dialog.h"

#include "platform/modal.h"
#include "platform/ui/scale.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>
#include <mutex>

namespace rg_Velmora_MingLingJi {

namespace {

// Split at the separator, each piece trimmed of blanks, empty pieces dropped.
QStringList pieces(const QString& text, QChar separator)
{
    QStringList out;
    for (const QString& piece : text.split(separator)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// The extension of the first pattern: "*.txt" gives "txt", "*.htm;*.html" gives "htm"; none, or
// "*", gives "txt".
QString defaultSuffix(const QString& filterList)
{
    QString suffix;
    const QStringList parts = pieces(filterList, u'|');
    if (parts.size() >= 2) {
        const QStringList dotted = pieces(parts[1], u'.');
        if (dotted.size() >= 2)
            suffix = pieces(dotted[1], u';').value(0);
    }
    return suffix.isEmpty() || suffix == QLatin1String("*") ? QStringLiteral("txt") : suffix;
}

// Sizes and dates as under zh_CN, whatever locale the program was started in.
const QLocale& chineseLocale()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// The Chinese name of a file type from the shared MIME database's own file of that type, where Qt
// reads the comments of the locale's language ("mime/text/plain.xml" holds
// <comment xml:lang="zh_CN">纯文本文档</comment>); empty when it names none.
QString chineseTypeName(const QString& mimeName)
{
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/%1.xml").arg(mimeName));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QString chinese;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment"))
            continue;
        const QString language = xml.attributes().value(QLatin1String("xml:lang")).toString();
        if (language == QLatin1String("zh_CN"))
            return xml.readElementText();
        if (language == QLatin1String("zh"))
            chinese = xml.readElementText();
    }
    return chinese;
}

// The type column in Chinese. The dialog's model asks for types on a thread of its own and keeps
// the provider until it is gone, so one provider serves the whole process and locks its names.
class ChineseTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir() && !info.isRoot())
            return QStringLiteral("文件夹");
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QString mime = m_types.mimeTypeForFile(info).name();
        QString name;
        {
            std::lock_guard lock(m_mutex);
            auto known = m_names.constFind(mime);
            if (known == m_names.constEnd())
                known = m_names.insert(mime, chineseTypeName(mime));
            name = *known;
        }
        if (!name.isEmpty())
            return name;
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }

private:
    QMimeDatabase m_types;
    mutable std::mutex m_mutex;
    mutable QHash<QString, QString> m_names;
};

// The size and date columns formatted in Chinese; every other cell as Qt's model gives it.
class ChineseCells : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex source = mapToSource(index);
        if (role != Qt::DisplayRole || !files || !source.isValid())
            return QIdentityProxyModel::data(index, role);
        if (index.column() == 1 && !files->isDir(source))
            return chineseLocale().formattedDataSize(files->size(source));
        if (index.column() == 3) {
            const QDateTime time = files->lastModified(source);
            return time.isValid() ? chineseLocale().toString(time, QLocale::ShortFormat) : QString();
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The dialog's size in design pixels: at every scale its four columns show whole beside the
// side bar.
constexpr int DesignWidth = 820;
constexpr int DesignHeight = 520;

// The dialog and its columns sized by the program's scale. Qt sizes the dialog by
// its own guess and restores the columns' widths of the last dialog, whatever scale that one was
// shown at: at 1.25 the 类型 and 修改日期 columns were cut. Each column gets the width that its
// title and a long text of its kind take in the dialog's font (a date as the list shows dates,
// the sizes and types as Qt's own samples); the last one takes what is left.
void fitToScale(QFileDialog& dialog, QWidget* owner)
{
    QSize size(plat::ui::designToPixels(DesignWidth), plat::ui::designToPixels(DesignHeight));
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    const QFontMetrics metrics(tree->font());
    const QLocale& locale = chineseLocale();
    // Sizes as the list shows them, or Qt's own sample, whichever is wider.
    const QString bytes = locale.formattedDataSize(qint64(1023) << 30);
    const QString qtBytes = QStringLiteral("128.88 GB");
    const QString samples[] = {
        QStringLiteral("wwwwwwwwwwwwwwwwwwwwwwwwww"),
        metrics.horizontalAdvance(bytes) > metrics.horizontalAdvance(qtBytes) ? bytes : qtBytes,
        QStringLiteral("mp3Folder Blah Blah"),
        locale.toString(QDateTime(QDate(2025, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat),
    };
    // The cell's margins, as the view adds them to a text.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) +
                        2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count() && i < int(std::size(samples)); ++i)
        header->resizeSection(i, std::max(header->sectionSizeHint(i), metrics.horizontalAdvance(samples[i]) + margins));
    header->setStretchLastSection(true);
}

}  // namespace

void showFileCellsInChinese(QFileDialog& dialog)
{
    static ChineseTypes* const types = new ChineseTypes;
    dialog.setIconProvider(types);
    dialog.setProxyModel(new ChineseCells(&dialog));
}

// Patterns joined by blanks, "*.*" as "*" (Qt's "*.*" would leave out names without a dot).
QStringList qtNameFilters(const QString& filterList)
{
    const QStringList parts = pieces(filterList, u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = pieces(parts[i + 1], u';');
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

bool rg_AskSaveFileName(QWidget* owner, QString& filePath, const QString& filterList, const QString& title)
{
    QFileDialog dialog(owner);
    // Qt's own dialog: the same on every desktop, and one the modal answerer can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    showFileCellsInChinese(dialog);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    const QStringList filters = qtNameFilters(filterList);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix(filterList));
    if (!filePath.isEmpty())
        dialog.selectFile(filePath);
    fitToScale(dialog, owner);

    const int answer = plat::runModal({plat::ModalKind::Window, &dialog, owner}, [&] { return dialog.exec(); });
    if (answer != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    filePath = chosen.first();
    return true;
}

}  // namespace rg_Velmora_MingLingJi
