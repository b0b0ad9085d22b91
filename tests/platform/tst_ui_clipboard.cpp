/*
 * Checks that clipboard text takes one of two routes, the installed Qt clipboard or the in-process
 * record, by copying one text with the setter in place and another after it is cleared.
 */
#include "platform/clipboard.h"
#include "platform/ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestUiClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installedClipboardReceivesText()
    {
        plat::clearRecordedClipboardText();
        plat::installQtClipboard();
        plat::setClipboardText(QStringLiteral("/a/路径.txt"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/a/路径.txt"));
        QVERIFY(plat::recordedClipboardText().isEmpty());

        // Without a setter the text is only recorded.
        plat::setClipboardSetter({});
        plat::setClipboardText(QStringLiteral("记录"));
        QCOMPARE(plat::recordedClipboardText(), QStringLiteral("记录"));
        // Still the first path, so the second text did not reach the real clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/a/路径.txt"));
    }
};

QTEST_MAIN(TestUiClipboard)
#include "tst_ui_clipboard.moc"
