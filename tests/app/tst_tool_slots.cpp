// The banner's tool slots driven through the real main window and banner, offscreen: the slot
// links clicked, the folder question answered, the move-to-parent tool's files read back.
#include "app/main_window.h"
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ui/input_state.h"
#include "support/folder_answer.h"
#include "support/folder_swap.h"
#include "support/test_support.h"
#include "tree/dir_tree_folders.h"
#include "util/path_commands.h"
#include "util/ui/title_hint.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace rg_Quorin_app;
using testsupport::FolderAnswer;

namespace {

const QString kIdle = QStringLiteral("移到父目录");

// A pump that runs the pending action once, at the first pump after a file was handled.
std::function<void()> g_pumpAction;
QWidget* g_pumpWindow = nullptr;
void pumpWithAction()
{
    if (g_pumpAction && g_pumpWindow && g_pumpWindow->windowTitle().contains(QStringLiteral(" 个文件..")))
        std::exchange(g_pumpAction, {})();
    QCoreApplication::processEvents();
}

// A clock that moves 20 ms at every reading, so every pump point pumps.
quint32 g_ticks = 0;
quint32 advancingTicks() { return g_ticks += 20; }

// Writes a grab of the widget to the build folder's screenshots.
void saveShot(QWidget& widget, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(widget.grab().toImage().save(path), qPrintable(path));
}

// Counts the show events of a widget.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

}  // namespace

class tst_tool_slots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void moveOrCopy_data();
    void moveOrCopy();
    void emptyFolderAndCancel();
    void stopClickDuringRun();
    void linkedFoldersStayOut();
    void walkedFolderSwappedForALink_data();
    void walkedFolderSwappedForALink();
    void walkedFolderSwappedWhenOpened_data();
    void walkedFolderSwappedWhenOpened();
    void sourceThatStaysIsCopiedOnce();
    void failedFolderSyncLeavesNoCopy();
    void closeDuringRun();
    void toolWindowsOpenOnce_data();
    void toolWindowsOpenOnce();

private:
    void startWindow();
    void write(const QString& relative, const QByteArray& bytes);
    QString at(const QString& relative) const { return plat::joinPath(m_root, relative); }
    // Clicks the link of a tool slot as the user does.
    static void clickSlot(rg_ZhuChuangKouLei& w, int slot);

    std::unique_ptr<testsupport::TempHome> m_home;
    std::unique_ptr<rg_ZhuChuangKouLei> m_window;
    QString m_root;
};

void tst_tool_slots::initTestCase()
{
    // The folder window's tree shows only "/" and needs no real volumes.
    rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::setVolumeSourceForTesting([] {
        return std::vector<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::TreeVolume>{{QStringLiteral("/"), QString()}};
    });
}

void tst_tool_slots::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    m_root = m_home->file(QStringLiteral("根"));
    QVERIFY(plat::makeFolderChain(m_root));
}

void tst_tool_slots::cleanup()
{
    m_window.reset();
    plat::setPumpForTesting(nullptr);
    plat::setTickSourceForTesting(nullptr);
    g_pumpAction = {};
    g_pumpWindow = nullptr;
    plat::ui::clearHeldKeysForTesting();
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

void tst_tool_slots::startWindow()
{
    m_window = std::make_unique<rg_ZhuChuangKouLei>();
    QVERIFY(m_window->rg_CreateMainWindow());
    m_window->show();
}

void tst_tool_slots::write(const QString& relative, const QByteArray& bytes)
{
    const QString path = at(relative);
    QVERIFY(plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(path)));
    QVERIFY(testsupport::writeRaw(path, bytes));
}

void tst_tool_slots::clickSlot(rg_ZhuChuangKouLei& w, int slot)
{
    plat::ui::Hyperlink& link = w.rg_Banner.rg_ToolSlotLinks[size_t(slot)];
    QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
}

void tst_tool_slots::moveOrCopy_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("taken");  // files of the sub-folders that end up in the folder
    QTest::newRow("move") << false << QStringLiteral("*.*")
                          << QStringLiteral("移动所选文件夹下所有子目录中\"*.*\"文件到该文件夹下。\r\n"
                                            "当前是移动，如需复制，请按下Ctrl键再打开本对话框。同名文件会自动改名。")
                          << QStringList{QStringLiteral("a/x.txt"), QStringLiteral("a/deep/z.TXT"),
                                         QStringLiteral("a/n.log"), QStringLiteral("b/x.txt")};
    QTest::newRow("copy with ctrl") << true << QStringLiteral("*.txt")
                                    << QStringLiteral(
                                           "复制所选文件夹下所有子目录中\"*.txt\"文件到该文件夹下。\r\n"
                                           "当前是复制，如需移动，请不要按下Ctrl键再打开本对话框。同名文件会自动改名。")
                                    << QStringList{QStringLiteral("a/x.txt"), QStringLiteral("a/deep/z.TXT"),
                                                   QStringLiteral("b/x.txt")};
}

// The prompt tells what happens; every matching file of the sub-folders, at any depth, lands in the
// folder without replacing one of the same name; hidden sub-folders and loose files stay.
void tst_tool_slots::moveOrCopy()
{
    QFETCH(bool, ctrl);
    QFETCH(QString, filter);
    QFETCH(QString, prompt);
    QFETCH(QStringList, taken);
    const QStringList all{QStringLiteral("a/x.txt"), QStringLiteral("a/deep/z.TXT"), QStringLiteral("a/n.log"),
                          QStringLiteral("b/x.txt")};
    for (const QString& file : all)
        write(file, file.toUtf8());
    write(QStringLiteral(".hidden/h.txt"), "h");
    write(QStringLiteral("x.txt"), "loose");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_FilterCombo.rg_SetText(filter);
    w.rg_MoveToParentFolder = at(QStringLiteral("b/"));
    plat::ui::setKeyHeldForTesting(plat::ui::VkControl, ctrl);
    testsupport::ScriptedMessageBoxes boxes;
    FolderAnswer answer(m_root);
    QString captionWhileAsked;
    QString pathOffered;
    answer.action = [&](rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei& browse) {
        captionWhileAsked = w.rg_Banner.rg_ToolSlotLinks[2].caption();
        pathOffered = browse.pathEdit()->text();
        saveShot(browse, QStringLiteral("tool_slots_prompt_") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        // The mode was fixed at the click: letting go of Ctrl now changes nothing.
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, false);
    };
    clickSlot(w, 2);

    QCOMPARE(answer.asked, 1);
    QCOMPARE(answer.prompt, prompt);
    QCOMPARE(answer.promptFontSize, 11);
    QCOMPARE(captionWhileAsked, kIdle);
    QCOMPARE(pathOffered, at(QStringLiteral("b/")));
    QCOMPARE(w.rg_MoveToParentCopyMode, ctrl ? 1 : 0);
    QCOMPARE(w.rg_MoveToParentFolder, m_root + QLatin1Char('/'));
    // The loose file keeps its content; the first x.txt takes the next free name, the second the one after.
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("x.txt"))), QByteArray("loose"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("x (1).txt"))), QByteArray("a/x.txt"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("x (2).txt"))), QByteArray("b/x.txt"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("z.TXT"))), QByteArray("a/deep/z.TXT"));
    for (const QString& file : all) {
        const bool left = !taken.contains(file) || ctrl;
        QVERIFY2(plat::pathExists(at(file)) == left, qPrintable(file));
        if (!taken.contains(file))
            QVERIFY2(!plat::pathExists(at(rg_Velmora_MingLingJi::rg_GetFileName(file))), qPrintable(file));
    }
    QVERIFY(plat::pathExists(at(QStringLiteral(".hidden/h.txt"))));
    QVERIFY(!plat::pathExists(at(QStringLiteral("h.txt"))));
    // The emptied sub-folders stay.
    QVERIFY(plat::statPath(at(QStringLiteral("a/deep"))).isDir());

    const QString word = ctrl ? QStringLiteral("复制") : QStringLiteral("移动");
    QCOMPARE(boxes.asked().size(), 1);
    const plat::MessageBoxRequest& box = boxes.asked().first();
    QVERIFY2(box.text.startsWith(word + QStringLiteral("了 %1 个文件！用时 ").arg(taken.size())), qPrintable(box.text));
    QCOMPARE(box.caption, QStringLiteral("信息:"));
    QCOMPARE(box.flags, plat::MbOk | plat::MbIconInformation);
    QVERIFY(box.owner == nullptr);
    // The title ends with the run's summary, not with the last folder's progress.
    QVERIFY2(
        w.windowTitle().contains(QStringLiteral(" - 共 %1 个文件，%2成功了 %1 个。用时 ").arg(taken.size()).arg(word)),
        qPrintable(w.windowTitle()));
    QCOMPARE(w.rg_Banner.rg_ToolSlotLinks[2].caption(), kIdle);
    QCOMPARE(w.rg_MoveToParentState, 0);
    QCOMPARE(w.rg_MoveToParentCount, qint32(taken.size()));
}

void tst_tool_slots::emptyFolderAndCancel()
{
    write(QStringLiteral("only.txt"), "stays");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(m_root);
        clickSlot(w, 2);
    }
    QCOMPARE(boxes.asked().size(), 1);
    const QString summary = boxes.asked().first().text;
    QVERIFY2(summary.startsWith(QStringLiteral("移动了 0 个文件！用时 ")), qPrintable(summary));
    QVERIFY(summary.size() > QStringLiteral("移动了 0 个文件！用时 ").size());
    QVERIFY2(w.windowTitle().contains(QStringLiteral(" - 共 0 个文件，移动成功了 0 个。用时 ")),
             qPrintable(w.windowTitle()));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("only.txt"))), QByteArray("stays"));

    // A cancelled question: only the title says so, and the folder offered stays.
    {
        FolderAnswer answer{QString()};
        clickSlot(w, 2);
        QCOMPARE(answer.asked, 1);
    }
    QVERIFY2(w.windowTitle().endsWith(QStringLiteral(" - 没有选择文件夹")), qPrintable(w.windowTitle()));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(w.rg_MoveToParentState, 0);
    QCOMPARE(w.rg_Banner.rg_ToolSlotLinks[2].caption(), kIdle);
    QCOMPARE(w.rg_MoveToParentFolder, m_root + QLatin1Char('/'));
}

// A second click while files are moved: "正在停止..", the folder ends after the file in hand and
// no further folder is visited. The grab shows the running slot.
void tst_tool_slots::stopClickDuringRun()
{
    for (int i = 0; i < 4; ++i) {
        write(QStringLiteral("a/f%1.txt").arg(i), "a");
        write(QStringLiteral("b/g%1.txt").arg(i), "b");
    }
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.resize(1280, 720);
    QString captionRunning;
    QString captionStopping;
    QString titleRunning;
    g_pumpAction = [&] {
        captionRunning = w.rg_Banner.rg_ToolSlotLinks[2].caption();
        titleRunning = w.windowTitle();
        saveShot(w.rg_Banner, QStringLiteral("tool_slots_banner_running"));
        clickSlot(w, 2);
        captionStopping = w.rg_Banner.rg_ToolSlotLinks[2].caption();
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(m_root);
        clickSlot(w, 2);
    }
    QCOMPARE(captionRunning, QStringLiteral("点击停止"));
    QVERIFY2(titleRunning.contains(QStringLiteral("(4:1) 已移动 1 个文件..f0.txt")), qPrintable(titleRunning));
    QCOMPARE(captionStopping, QStringLiteral("正在停止.."));
    // The stop came before the second file: that file is finished, nothing after it.
    QCOMPARE(w.rg_MoveToParentCount, 2);
    QVERIFY(plat::pathExists(at(QStringLiteral("f1.txt"))));
    QVERIFY(plat::pathExists(at(QStringLiteral("a/f2.txt"))));
    QVERIFY(plat::pathExists(at(QStringLiteral("b/g0.txt"))));
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(boxes.asked().first().text.startsWith(QStringLiteral("移动了 2 个文件！")));
    // The files of the folder walked count, also those the stop left where they were.
    QVERIFY2(w.windowTitle().contains(QStringLiteral(" - 共 4 个文件，移动成功了 2 个。用时 ")),
             qPrintable(w.windowTitle()));
    QCOMPARE(w.rg_Banner.rg_ToolSlotLinks[2].caption(), kIdle);
    QCOMPARE(w.rg_MoveToParentState, 0);
}

// A link among the sub-folders, to a folder elsewhere, is not walked: its files stay where they are.
void tst_tool_slots::linkedFoldersStayOut()
{
    const QString r = at(QStringLiteral("r"));
    write(QStringLiteral("r/a/x.txt"), "x");
    write(QStringLiteral("o/y.txt"), "y");
    QCOMPARE(::symlink(plat::pathToBytes(at(QStringLiteral("o"))).constData(),
                       plat::pathToBytes(at(QStringLiteral("r/l"))).constData()),
             0);
    // A link back into the chosen folder would move its own files onto themselves.
    QCOMPARE(::symlink("..", plat::pathToBytes(at(QStringLiteral("r/a/up"))).constData()), 0);
    startWindow();
    testsupport::ScriptedMessageBoxes boxes;
    FolderAnswer answer(r);
    clickSlot(*m_window, 2);
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("r/x.txt"))), QByteArray("x"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("o/y.txt"))), QByteArray("y"));
    QVERIFY(!plat::pathExists(at(QStringLiteral("r/y.txt"))));
    QCOMPARE(plat::statPath(at(QStringLiteral("r/l")), false).type, plat::FileType::Symlink);
    QCOMPARE(m_window->rg_MoveToParentCount, 1);
}

void tst_tool_slots::walkedFolderSwappedForALink_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::newRow("move") << false;
    QTest::newRow("copy with ctrl") << true;
}

// A walked sub-folder swapped for a link to another folder (the user's keys) after its first file
// was handled: the files the link leads to are neither moved nor copied into the chosen folder, and
// the box names the file that stayed with the reason.
void tst_tool_slots::walkedFolderSwappedForALink()
{
    QFETCH(bool, ctrl);
    write(QStringLiteral("proj/sub/f0.txt"), "project 0");
    write(QStringLiteral("proj/sub/f1.txt"), "project 1");
    const QString keys = m_home->file(QStringLiteral("keys"));
    QVERIFY(plat::makeFolderChain(keys));
    QVERIFY(testsupport::writeRaw(plat::joinPath(keys, QStringLiteral("f0.txt")), "key 0"));
    QVERIFY(testsupport::writeRaw(plat::joinPath(keys, QStringLiteral("f1.txt")), "key 1"));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    const QString sub = at(QStringLiteral("proj/sub"));
    const QString away = at(QStringLiteral("proj/away"));
    bool swapped = false;
    g_pumpAction = [&] {
        swapped = ::rename(plat::pathToBytes(sub).constData(), plat::pathToBytes(away).constData()) == 0 &&
                  ::symlink(plat::pathToBytes(keys).constData(), plat::pathToBytes(sub).constData()) == 0;
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    plat::ui::setKeyHeldForTesting(plat::ui::VkControl, ctrl);
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(at(QStringLiteral("proj")));
        clickSlot(w, 2);
    }
    QVERIFY(swapped);
    QCOMPARE(w.rg_MoveToParentCount, 1);
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("proj/f0.txt"))), QByteArray("project 0"));
    QVERIFY(!plat::pathExists(at(QStringLiteral("proj/f1.txt"))));
    QCOMPARE(testsupport::readRaw(plat::joinPath(keys, QStringLiteral("f0.txt"))), QByteArray("key 0"));
    QCOMPARE(testsupport::readRaw(plat::joinPath(keys, QStringLiteral("f1.txt"))), QByteArray("key 1"));
    QCOMPARE(testsupport::readRaw(plat::joinPath(away, QStringLiteral("f1.txt"))), QByteArray("project 1"));
    const QString word = ctrl ? QStringLiteral("复制") : QStringLiteral("移动");
    QCOMPARE(boxes.asked().size(), 1);
    const QString text = boxes.asked().first().text;
    QVERIFY2(text.startsWith(word + QStringLiteral("了 1 个文件！")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\r\n\r\n") + word + QStringLiteral("失败：\r\n") +
                           plat::joinPath(sub, QStringLiteral("f1.txt")) +
                           QStringLiteral("（所在文件夹已被替换，不是列出时的那个文件夹）")),
             qPrintable(text));
}

void tst_tool_slots::walkedFolderSwappedWhenOpened_data() { walkedFolderSwappedForALink_data(); }

// A sub-folder swapped for a link to another folder (the user's keys) at the moment the walk opens it:
// the walk never enters it, so nothing of the keys is moved or copied into the chosen folder.
void tst_tool_slots::walkedFolderSwappedWhenOpened()
{
    QFETCH(bool, ctrl);
    write(QStringLiteral("proj/sub/f0.txt"), "project 0");
    const QString keys = m_home->file(QStringLiteral("keys"));
    QVERIFY(plat::makeFolderChain(keys));
    QVERIFY(testsupport::writeRaw(plat::joinPath(keys, QStringLiteral("k0.txt")), "key 0"));
    startWindow();
    const QString sub = at(QStringLiteral("proj/sub"));
    const testsupport::SwapWhenOpened swap(sub, sub, at(QStringLiteral("away")), keys);
    plat::ui::setKeyHeldForTesting(plat::ui::VkControl, ctrl);
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(at(QStringLiteral("proj")));
        clickSlot(*m_window, 2);
    }
    QVERIFY(swap.swappedWell());
    QCOMPARE(m_window->rg_MoveToParentCount, 0);
    QVERIFY(!plat::pathExists(at(QStringLiteral("proj/k0.txt"))));
    QCOMPARE(testsupport::readRaw(plat::joinPath(keys, QStringLiteral("k0.txt"))), QByteArray("key 0"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("away/f0.txt"))), QByteArray("project 0"));
}

// A sub-folder on another file system whose files cannot be removed (a read-only mount): each file
// is copied once, its copy goes again, and it counts as failed; no "x (1)", "x (2)" pile up.
void tst_tool_slots::sourceThatStaysIsCopiedOnce()
{
    const QString mounted = at(QStringLiteral("m"));
    QVERIFY(plat::makeFolderChain(mounted));
    if (::mount("pellidor-test", plat::pathToBytes(mounted).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("cannot mount a second file system here");
    const auto unmount = qScopeGuard([&] { ::umount2(plat::pathToBytes(mounted).constData(), MNT_DETACH); });
    write(QStringLiteral("m/x.txt"), "x");
    write(QStringLiteral("m/y.txt"), "y");
    plat::failForTesting(plat::FsOp::Remove, at(QStringLiteral("m/x.txt")));
    startWindow();
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(m_root);
        clickSlot(*m_window, 2);
    }
    plat::clearFailuresForTesting();
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("m/x.txt"))), QByteArray("x"));
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("y.txt"))), QByteArray("y"));
    QVERIFY(!plat::pathExists(at(QStringLiteral("m/y.txt"))));
    QVERIFY(!plat::pathExists(at(QStringLiteral("x.txt"))));
    QVERIFY(!plat::pathExists(at(QStringLiteral("x (1).txt"))));
    QVERIFY(!plat::pathExists(at(QStringLiteral("x (2).txt"))));
    QCOMPARE(m_window->rg_MoveToParentCount, 1);
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(boxes.asked().first().text.startsWith(QStringLiteral("移动了 1 个文件！")));
    QVERIFY2(m_window->windowTitle().contains(QStringLiteral(" - 共 2 个文件，移动成功了 1 个。用时 ")),
             qPrintable(m_window->windowTitle()));
}

// A file of a sub-folder on another file system whose copy cannot be made durable (the sync of the
// chosen folder after the copy was named fails): the copy goes again and the file stays; run twice,
// neither "a.bin" nor "a (1).bin" is left.
void tst_tool_slots::failedFolderSyncLeavesNoCopy()
{
    const QString mounted = at(QStringLiteral("m"));
    QVERIFY(plat::makeFolderChain(mounted));
    if (::mount("pellidor-test", plat::pathToBytes(mounted).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("cannot mount a second file system here");
    const auto unmount = qScopeGuard([&] { ::umount2(plat::pathToBytes(mounted).constData(), MNT_DETACH); });
    write(QStringLiteral("m/a.bin"), QByteArray(5000, 'a'));
    plat::failForTesting(plat::FsOp::FolderSync, at(QStringLiteral("a")));
    startWindow();
    testsupport::ScriptedMessageBoxes boxes;
    for (int run = 0; run < 2; ++run) {
        FolderAnswer answer(m_root);
        clickSlot(*m_window, 2);
        QCOMPARE(m_window->rg_MoveToParentCount, 0);
    }
    plat::clearFailuresForTesting();
    QCOMPARE(testsupport::readRaw(at(QStringLiteral("m/a.bin"))), QByteArray(5000, 'a'));
    QCOMPARE(QDir(m_root).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(boxes.asked().size(), 2);
    QVERIFY(boxes.asked().last().text.startsWith(QStringLiteral("移动了 0 个文件！")));
}

// A close request at a pump of a run stops it; the window goes once the walk has returned, with
// its settings (and the folder) written.
void tst_tool_slots::closeDuringRun()
{
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("a/f%1.txt").arg(i), "a");
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    int hides = 0;
    bool visibleAfterClose = false;
    g_pumpAction = [&] {
        w.close();
        visibleAfterClose = w.isVisible();
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    class HideCounter : public QObject {
    public:
        explicit HideCounter(int& hides) : m_hides(hides) {}

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                ++m_hides;
            return false;
        }

    private:
        int& m_hides;
    } counter(hides);
    w.installEventFilter(&counter);
    testsupport::ScriptedMessageBoxes boxes;
    {
        FolderAnswer answer(m_root);
        clickSlot(w, 2);
    }
    QVERIFY(visibleAfterClose);
    QVERIFY(!QFileInfo::exists(ini));
    QCOMPARE(w.rg_MoveToParentCount, 2);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!plat::ActiveRuns::anyActive());
    QCOMPARE(hides, 1);
    // No box waits for an answer while the window goes.
    QVERIFY(boxes.asked().isEmpty());
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QVERIFY2(text.contains(QStringLiteral("移到父目录路径=") + m_root + QLatin1Char('/')), qPrintable(text));
    w.removeEventFilter(&counter);
}

void tst_tool_slots::toolWindowsOpenOnce_data()
{
    QTest::addColumn<int>("slot");
    QTest::newRow("statistics") << 0;
    QTest::newRow("classify") << 1;
}

// A second click brings the open window to the front (restored when minimised) instead of making
// another; a click raised by another control opens nothing.
void tst_tool_slots::toolWindowsOpenOnce()
{
    QFETCH(int, slot);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    plat::ui::Control& tool = slot == 0 ? static_cast<plat::ui::Control&>(w.rg_StatisticsWindow)
                                        : static_cast<plat::ui::Control&>(w.rg_ClassifyWindow);
    w.rg_HandleToolButton(&w.rg_ResultList, slot);
    QVERIFY(!tool.hasWindow());

    ShowCounter shown(&tool);
    clickSlot(w, slot);
    QVERIFY(tool.hasWindow());
    QVERIFY(tool.isVisible());
    QVERIFY(tool.isWindow());
    QVERIFY(tool.parentWidget() == &w);
    clickSlot(w, slot);
    QCOMPARE(shown.shows, 1);
    tool.showMinimized();
    QVERIFY(tool.isMinimized());
    clickSlot(w, slot);
    QVERIFY(!tool.isMinimized());
    QVERIFY(tool.isVisible());

    // Closed by the user, the window is made again at the next click.
    QVERIFY(tool.close());
    QVERIFY(!tool.hasWindow());
    clickSlot(w, slot);
    QVERIFY(tool.hasWindow());
    QVERIFY(tool.isVisible());
    tool.close();
}

QTEST_MAIN(tst_tool_slots)
#include "tst_tool_slots.moc"
