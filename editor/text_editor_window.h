#pragma once
// The multi-tab text editor's window as the main window reaches it: one window owned by the main
// window, created on first use, embedded (closing it hides it). For now it lists the files it is
// handed, one path per line, as read-only text.
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace rg_Velmora_GongNengChuangKou {

class rg_DuoBiaoQianJiShiBenZhuChuangKouLei : public QWidget {
public:
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei();
    ~rg_DuoBiaoQianJiShiBenZhuChuangKouLei() override;

    // Non-zero: the window belongs to the main window, and closing it only hides it.
    qint32 rg_Embedded = 0;

    // Creates the window as a top-level window owned by owner, with the given client size, and
    // shows it. False when it exists already.
    bool rg_CreateWindow(QWidget* owner, int clientWidth, int clientHeight);
    bool hasWindow() const { return m_created; }

    // Opens the files, one tab each, in the given order.
    void rg_OpenFiles(const QStringList& paths);
    // The text the window shows.
    QString shownText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* m_text = nullptr;
    bool m_created = false;
};

}  // namespace rg_Velmora_GongNengChuangKou
