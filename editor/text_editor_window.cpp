/*
 * A window with one read-only text view that lists file paths, one per line. Constructing it
 * builds nothing: until rg_CreateWindow has made the view, rg_OpenFiles does nothing and shownText
 * returns an empty string. Each rg_OpenFiles call replaces the list shown before.
 */
#include "editor/text_editor_window.h"

#include "platform/paths.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace rg_Velmora_GongNengChuangKou {

rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_DuoBiaoQianJiShiBenZhuChuangKouLei() = default;

rg_DuoBiaoQianJiShiBenZhuChuangKouLei::~rg_DuoBiaoQianJiShiBenZhuChuangKouLei() = default;

bool rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_CreateWindow(QWidget* owner, int clientWidth, int clientHeight)
{
    if (m_created)
        return false;
    m_created = true;
    // Qt::Window keeps it a top-level window although it has a parent; the owner still deletes it
    // as its child.
    setParent(owner, Qt::Window);
    setWindowTitle(QStringLiteral("多标签记事本"));
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(clientWidth, clientHeight);
    show();
    return true;
}

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_OpenFiles(const QStringList& paths)
{
    if (!m_text)
        return;
    QStringList shown;
    shown.reserve(paths.size());
    for (const QString& path : paths)
        shown.append(plat::displayPath(path));
    m_text->setPlainText(shown.join(QLatin1Char('\n')));
}

QString rg_DuoBiaoQianJiShiBenZhuChuangKouLei::shownText() const { return m_text ? m_text->toPlainText() : QString(); }

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::closeEvent(QCloseEvent* event)
{
    if (rg_Embedded) {
        // Ignoring the event keeps the window and its text. A later rg_CreateWindow returns false
        // without showing it, so bringing it back takes a show().
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace rg_Velmora_GongNengChuangKou
