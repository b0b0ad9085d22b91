// The save-file question: filters and default suffix from the filter list, the proposed name and
// title, cancel keeping the caller's path, and Qt's own question before replacing a file. The
// dialog is answered through the replaceable modal function.
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/save_file_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

namespace {

// Answers the save dialog with the given function for the test's lifetime.
class DialogAnswers {
public:
    explicit DialogAnswers(std::function<int(QFileDialog&)> answer)
    {
        m_previous = plat::setModalHandler([answer = std::move(answer)](const plat::ModalRequest& request) {
            auto* dialog = qobject_cast<QFileDialog*>(request.subject);
            if (request.kind != plat::ModalKind::Window || !dialog)
                return -1;
            return answer(*dialog);
        });
    }
    ~DialogAnswers() { plat::setModalHandler(std::move(m_previous)); }

private:
    plat::ModalHandler m_previous;
};

// Presses the button of the next message box that opens (Qt's own question inside the dialog)
// and records its text.
void answerNextQuestion(QMessageBox::StandardButton button, QString* asked)
{
    QTimer::singleShot(0, [button, asked] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                *asked = box->text();
                box->button(button)->click();
                return;
            }
        }
    });
}

// The dialog's own accept (protected in QFileDialog), as its Save button runs it.
void pressSave(QFileDialog& dialog) { static_cast<QDialog&>(dialog).accept(); }

}  // namespace

class TestSaveFileDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersAndSuffix_data()
    {
        QTest::addColumn<QString>("filterList");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("text, html, all") << QStringLiteral("txt文件|*.txt|html文件|*.html|全部文件|*.*")
                                         << QStringLiteral("txt")
                                         << QStringList{QStringLiteral("txt文件 (*.txt)"),
                                                        QStringLiteral("html文件 (*.html)"),
                                                        QStringLiteral("全部文件 (*)")};
        QTest::newRow("two patterns first") << QStringLiteral(" 网页 | *.htm;*.html ") << QStringLiteral("htm")
                                            << QStringList{QStringLiteral("网页 (*.htm *.html)")};
        QTest::newRow("all files first") << QStringLiteral("全部|*.*|文本|*.txt") << QStringLiteral("txt")
                                         << QStringList{QStringLiteral("全部 (*)"), QStringLiteral("文本 (*.txt)")};
        QTest::newRow("star only") << QStringLiteral("全部|*") << QStringLiteral("txt")
                                   << QStringList{QStringLiteral("全部 (*)")};
        QTest::newRow("no bar") << QStringLiteral("*.ini") << QStringLiteral("txt") << QStringList{};
    }
    void filtersAndSuffix()
    {
        QFETCH(QString, filterList);
        QFETCH(QString, suffix);
        QFETCH(QStringList, filters);
        testsupport::TempHome home;
        QString seenSuffix;
        QStringList seenFilters;
        QString seenTitle;
        QStringList proposed;
        DialogAnswers answers([&](QFileDialog& dialog) {
            seenSuffix = dialog.defaultSuffix();
            seenFilters = dialog.nameFilters();
            seenTitle = dialog.windowTitle();
            proposed = dialog.selectedFiles();
            return int(QDialog::Rejected);
        });
        const QString original = home.file(QStringLiteral("原来的 名字.txt"));
        QString path = original;
        QVERIFY(!rg_AskSaveFileName(nullptr, path, filterList, QStringLiteral("另存为")));
        QCOMPARE(path, original);  // a cancel keeps the caller's text
        QCOMPARE(seenSuffix, suffix);
        if (!filters.isEmpty())
            QCOMPARE(seenFilters, filters);
        QCOMPARE(seenTitle, QStringLiteral("另存为"));
        QCOMPARE(proposed, QStringList{original});
    }

    void chosenNameGetsTheDefaultSuffix()
    {
        testsupport::TempHome home;
        QWidget owner;
        QObject* parentSeen = nullptr;
        DialogAnswers answers([&](QFileDialog& dialog) {
            parentSeen = dialog.parent();
            dialog.selectFile(home.file(QStringLiteral("报告")));
            pressSave(dialog);
            return dialog.result();
        });
        QString path;
        QVERIFY(rg_AskSaveFileName(&owner, path, QStringLiteral("网页|*.htm;*.html|全部|*.*"), QString()));
        QCOMPARE(path, home.file(QStringLiteral("报告.htm")));
        QCOMPARE(parentSeen, &owner);
    }

    // At 1.25 the dialog is sized by the scale, and its four columns (名称, 大小, 类型, 修改日期)
    // show their titles and the rows' texts whole, side by side in the list, also after a dialog at
    // 1.0 left its narrower columns to be restored.
    void sizedByTheScale()
    {
        testsupport::TempHome home;
        QVERIFY(testsupport::writeRaw(home.file(QStringLiteral("报告.txt")), QByteArray(150000, 'x')));
        QVERIFY(plat::makeFolderChain(home.file(QStringLiteral("文件夹"))));
        const QFont font = QApplication::font();
        for (double scale : {1.0, 1.25}) {
            plat::ui::setScaleFactorForTesting(scale);
            plat::ui::scaleApplicationFont();
            QSize size;
            int listWidth = 0;
            int rows = 0;
            QList<int> widths, needed;
            DialogAnswers answers([&](QFileDialog& dialog) {
                dialog.show();
                auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
                // The list is read on a thread of Qt's own.
                for (int i = 0; i < 100 && (rows = tree->model()->rowCount(tree->rootIndex())) < 2; ++i)
                    QTest::qWait(50);
                QCoreApplication::processEvents();
                size = dialog.size();
                QHeaderView* header = tree->header();
                listWidth = header->viewport()->width();
                for (int i = 0; i < 4; ++i) {
                    widths << header->sectionSize(i);
                    needed << std::max(header->sectionSizeHint(i),
                                       i == 0 ? 0 : static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(i));
                }
                return int(QDialog::Rejected);
            });
            QString path = home.file(QStringLiteral("a.txt"));
            QVERIFY(!rg_AskSaveFileName(nullptr, path, QStringLiteral("全部文件|*.*"), QStringLiteral("另存为")));
            QVERIFY(rows >= 2);
            const QSize design(plat::ui::designToPixels(820), plat::ui::designToPixels(520));
            QCOMPARE(size, design.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
            int total = 0;
            for (int i = 0; i < 4; ++i) {
                QVERIFY2(widths[i] >= needed[i], qPrintable(QStringLiteral("scale %1, column %2: %3 < %4")
                                                                .arg(scale)
                                                                .arg(i)
                                                                .arg(widths[i])
                                                                .arg(needed[i])));
                total += i < 3 ? widths[i] : needed[i];
            }
            // Side by side in the list as wide as the dialog's design size gives it (the test's
            // screen may be narrower).
            QVERIFY2(total <= listWidth + design.width() - size.width(),
                     qPrintable(QStringLiteral("scale %1: %2 > %3").arg(scale).arg(total).arg(listWidth)));
        }
        plat::ui::setScaleFactorForTesting(1.0);
        QApplication::setFont(font);
    }

    // The list's cells read as under zh_CN in the locale this program runs in: a file of 15 bytes
    // last changed 2026-12-18 03:49:49, and a folder. Qt's own model formats them by the locale.
    void cellsInChinese()
    {
        testsupport::TempHome home;
        const QString file = home.file(QStringLiteral("报告.txt"));
        QVERIFY(testsupport::writeRaw(file, "fifteen bytes.\n"));
        const qint64 changed = QDateTime(QDate(2026, 12, 18), QTime(3, 49, 49)).toSecsSinceEpoch();
        const timespec times[2] = {{changed, 0}, {changed, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(file).constData(), times, 0), 0);
        QVERIFY(plat::makeFolderChain(home.file(QStringLiteral("文件夹"))));
        QStringList fileCells, folderCells;
        DialogAnswers answers([&](QFileDialog& dialog) {
            dialog.show();
            auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            const QAbstractItemModel* model = tree->model();
            // The list and its types are read on a thread of Qt's own.
            for (int i = 0; i < 200; ++i) {
                fileCells.clear();
                folderCells.clear();
                for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
                    QStringList cells;
                    for (int column = 0; column < 4; ++column)
                        cells << model->index(row, column, tree->rootIndex()).data().toString();
                    (cells[0] == QStringLiteral("报告.txt") ? fileCells : folderCells) = cells.mid(1);
                }
                if (fileCells.size() == 3 && !fileCells[1].isEmpty() && folderCells.size() == 3 &&
                    !folderCells[1].isEmpty())
                    break;
                QTest::qWait(25);
            }
            return int(QDialog::Rejected);
        });
        QString path = home.file(QStringLiteral("a.txt"));
        QVERIFY(!rg_AskSaveFileName(nullptr, path, QStringLiteral("全部文件|*.*"), QStringLiteral("另存为")));
        QCOMPARE(fileCells, (QStringList{QStringLiteral("15 字节"), QStringLiteral("纯文本文档"),
                                         QStringLiteral("2026/12/18 03:49")}));
        QCOMPARE(folderCells.value(0), QString());
        QCOMPARE(folderCells.value(1), QStringLiteral("文件夹"));
        QVERIFY2(folderCells.value(2).startsWith(QString::number(QDate::currentDate().year()) + u'/'),
                 qPrintable(folderCells.value(2)));
    }

    // The same under locales without Chinese and under zh_CN: the case again in a process of its own,
    // as Qt takes the locale once at start.
    void cellsInChineseInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"C.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void cellsInChineseInEveryLocale()
    {
        QFETCH(QString, locale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("cellsInChinese")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }

    // Choosing an existing file asks first; "No" keeps the dialog open, "Yes" takes the file.
    void existingFileAsksBeforeReplacing()
    {
        testsupport::TempHome home;
        const QString existing = home.file(QStringLiteral("已有.txt"));
        QVERIFY(testsupport::writeRaw(existing, "keep"));
        QString firstQuestion, secondQuestion;
        bool acceptedAfterNo = true;
        DialogAnswers answers([&](QFileDialog& dialog) {
            dialog.selectFile(existing);
            answerNextQuestion(QMessageBox::No, &firstQuestion);
            pressSave(dialog);
            acceptedAfterNo = dialog.result() == QDialog::Accepted;
            answerNextQuestion(QMessageBox::Yes, &secondQuestion);
            pressSave(dialog);
            return dialog.result();
        });
        QString path = home.file(QStringLiteral("别的.txt"));
        QVERIFY(rg_AskSaveFileName(nullptr, path, QStringLiteral("txt文件|*.txt"), QString()));
        QVERIFY(!acceptedAfterNo);
        QVERIFY2(firstQuestion.contains(QStringLiteral("已有.txt")), qPrintable(firstQuestion));
        QVERIFY(!secondQuestion.isEmpty());
        QCOMPARE(path, existing);
        QCOMPARE(testsupport::readRaw(existing), QByteArray("keep"));  // asking never writes
    }
};

QTEST_MAIN(TestSaveFileDialog)
#include "tst_ui_save_file_dialog.moc"
