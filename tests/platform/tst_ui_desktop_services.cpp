// What the program installs at start: the real clipboard, the real message boxes with Chinese
// buttons, and Qt's Chinese texts. (tests/desktop runs the program itself on an X server.)
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/ui/desktop_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// The services are installed once, before the first test, and each test relies on that: none
// installs anything itself.
class TestUiDesktopServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { plat::installDesktopServices(); }

    void copiesReachTheApplicationClipboard()
    {
        // Starts from an empty record, so that the last check speaks of this copy alone.
        plat::clearRecordedClipboardText();
        plat::setClipboardText(QStringLiteral("/甲/乙.txt"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/甲/乙.txt"));
        QVERIFY(plat::recordedClipboardText().isEmpty());
    }

    // translate() gives back its source text when no translator knows it, so "Cancel" would come
    // out here if the Chinese texts were not loaded.
    void qtTextsAreChinese()
    {
        // The buttons of Qt's own dialogs (the editor's file dialogs) read in Chinese.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    // The order of texts matters: the test clicks the first for IdRetry and the last for the other
    // answers, so the button that gives the answer must stand there.
    void messageBoxButtonsAreChinese_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(plat::MbOk) << QStringList{QStringLiteral("确定")} << int(plat::IdOk);
        QTest::newRow("ok cancel") << int(plat::MbOkCancel | plat::MbIconQuestion)
                                   << QStringList{QStringLiteral("确定"), QStringLiteral("取消")}
                                   << int(plat::IdCancel);
        QTest::newRow("yes no") << int(plat::MbYesNo) << QStringList{QStringLiteral("是"), QStringLiteral("否")}
                                << int(plat::IdNo);
        QTest::newRow("yes no cancel") << int(plat::MbYesNoCancel | plat::MbIconWarning)
                                       << QStringList{QStringLiteral("是"), QStringLiteral("否"),
                                                      QStringLiteral("取消")}
                                       << int(plat::IdCancel);
        QTest::newRow("retry cancel") << int(plat::MbRetryCancel)
                                      << QStringList{QStringLiteral("重试"), QStringLiteral("取消")}
                                      << int(plat::IdRetry);
    }

    void messageBoxButtonsAreChinese()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, texts);
        QFETCH(int, answer);
        // A window the user works in: a box without an owner belongs to it.
        QWidget window;
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QStringList shown;
        QWidget* parent = nullptr;
        // messageBox() blocks until the box is closed, so the click is queued beforehand and runs
        // inside the box's own event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            parent = box->parentWidget();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                shown.append(button->text());
                // For "yes no" there are two texts, so index 1 picks 否 and IdNo is expected; for
                // "retry cancel" index 0 picks 重试 and IdRetry is expected.
                if (button->text() == texts.value(answer == plat::IdRetry ? 0 : texts.size() - 1))
                    chosen = button;
            }
            QVERIFY(chosen);
            chosen->click();
        });
        QCOMPARE(plat::messageBox(nullptr, QStringLiteral("内容"), QStringLiteral("信息:"), flags), answer);
        // The order in which the box lists its buttons is not under test, so both lists are
        // sorted. This has to wait until the box has closed, because the handler above picks its
        // button by the row's order.
        shown.sort();
        texts.sort();
        QCOMPARE(shown, texts);
        QCOMPARE(parent, &window);
    }
};

QTEST_MAIN(TestUiDesktopServices)
#include "tst_ui_desktop_services.moc"
