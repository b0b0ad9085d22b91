#include "util/ui/save_file_dialog.h"

#include "platform/modal.h"

#include <QFileDialog>
#include <QStringList>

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

}  // namespace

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
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    const QStringList filters = qtNameFilters(filterList);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix(filterList));
    if (!filePath.isEmpty())
        dialog.selectFile(filePath);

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
