// Menus built from definition texts: nesting, shortcut texts, separator ids, the stop at a
// malformed item, the operations by id and the pop-up through the replaceable modal function.
#include "platform/modal.h"
#include "platform/ui/input_state.h"
#include "platform/ui/text_menu.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using plat::ui::TextMenu;

namespace {

// Feeds a fixed text to TextMenu through its virtual menuDefinition(), so each test picks the
// exact lines that the menu under test is built from.
class DefinedMenu : public TextMenu {
public:
    explicit DefinedMenu(QString text) : m_text(std::move(text)) {}
    QString menuDefinition() const override { return m_text; }

private:
    QString m_text;
};

// One item of the definition, each field kept as text so that a test can write values no number
// could hold, such as "a" or an empty flag. The defaults describe a plain, enabled level 1 entry
// without icon; the id "0" suits separators only, since an ordinary item with it is refused.
struct Row {
    QString level = QStringLiteral("1");
    QString caption;
    QString id = QStringLiteral("0");
    QString key;
    QString ctrl = QStringLiteral("0");
    QString shift = QStringLiteral("0");
    QString separator = QStringLiteral("0");
    QString checked = QStringLiteral("0");
    QString disabled = QStringLiteral("0");
    QString icon = QStringLiteral("-1");
};

// Takes numbers for the common well-formed case; tests needing a check mark, a disabled state or a
// broken field change the returned Row afterwards.
Row item(int level, const QString& caption, int id, const QString& key = {}, int ctrl = 0, int shift = 0)
{
    Row r;
    r.level = QString::number(level);
    r.caption = caption;
    r.id = QString::number(id);
    r.key = key;
    r.ctrl = QString::number(ctrl);
    r.shift = QString::number(shift);
    return r;
}

// Caption stays empty and id stays "0": a separator's id comes from the menu during the build, not
// from the text.
Row separator(int level)
{
    Row r;
    r.level = QString::number(level);
    r.separator = QStringLiteral("1");
    return r;
}

// Writes the version on the first line, then a fixed group of lines per row: 11 in version 1, 12
// in version 2, where the icon comes last. The caption goes out twice and an empty line follows
// the id. No line break ends the text, so whoever appends more has to begin with one.
QString definition(const QList<Row>& rows, int version = 2)
{
    QStringList lines{QString::number(version)};
    for (const Row& r : rows) {
        lines << r.level << r.caption << r.caption << r.id << QString() << r.key << r.ctrl << r.shift << r.separator
              << r.checked << r.disabled;
        if (version == 2)
            lines << r.icon;
    }
    return lines.join(QLatin1Char('\n'));
}

// Two top-level menus, one sub-menu, separators and shortcuts.
QList<Row> sampleRows()
{
    Row checkedItem = item(1, QStringLiteral("自动换行"), 20028);
    checkedItem.checked = QStringLiteral("1");
    Row greyed = item(2, QStringLiteral("无"), 60000);
    greyed.disabled = QStringLiteral("1");
    // The level alone decides nesting: a level 2 row goes into the sub-menu of the level 1 row
    // before it, and the next level 1 row returns to the top menu. So 20025 and 20007 land under
    // 20006, and 20028 is back beside it.
    return {item(0, QStringLiteral("顶级菜单"), 20023),
            item(1, QStringLiteral("关闭"), 20013, QStringLiteral("F4"), 1, 0),
            separator(1),
            item(1, QStringLiteral("重新读入"), 20006),
            item(2, QStringLiteral("重新读入"), 20025, QStringLiteral("f5")),
            item(2, QStringLiteral("重新读入按 ANSI"), 20007),
            checkedItem,
            item(0, QStringLiteral("顶级菜单2"), 20029),
            item(1, QStringLiteral("另存为"), 20021, QStringLiteral("S"), 1, 1),
            item(1, QStringLiteral("最近文件"), 20049),
            greyed,
            separator(2),
            item(1, QStringLiteral("查找下一个"), 20037, QStringLiteral("F3"))};
}

// Flattens one menu level for comparison, with "-" for a separator. Sub-menus are not entered;
// only the text of the action opening them appears.
QStringList captionsOf(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Installs a modal answerer for the test's lifetime.
class ModalAnswers {
public:
    // Keeps the handler that setModalHandler hands back, so the destructor can reinstate it.
    // Declare this object after whatever its handler captures by reference, so the handler is gone
    // before those locals are.
    explicit ModalAnswers(plat::ModalHandler handler) { m_previous = plat::setModalHandler(std::move(handler)); }
    ~ModalAnswers() { plat::setModalHandler(std::move(m_previous)); }

private:
    plat::ModalHandler m_previous;
};

}  // namespace

// Needed for Row to serve as a test data column in addColumn<Row> and QFETCH; the macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class TestTextMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsNestingShortcutsAndSeparatorIds()
    {
        DefinedMenu menu(definition(sampleRows()));
        // Construction alone builds nothing; the first query, here topMenuCount(), triggers the
        // build.
        QVERIFY(!menu.isBuilt());
        QCOMPARE(menu.topMenuCount(), 2);
        QVERIFY(menu.isBuilt());

        QCOMPARE(captionsOf(menu.topMenu(0)), QStringList({QStringLiteral("关闭\tCtrl+F4"), QStringLiteral("-"),
                                                           QStringLiteral("重新读入"), QStringLiteral("自动换行")}));
        QMenu* reread = menu.item(20006)->popup;
        QVERIFY(reread);
        QCOMPARE(captionsOf(reread), QStringList({QStringLiteral("重新读入\tF5"), QStringLiteral("重新读入按 ANSI")}));
        QCOMPARE(captionsOf(menu.topMenu(1)),
                 QStringList({QStringLiteral("另存为\tCtrl+Shift+S"), QStringLiteral("最近文件"),
                              QStringLiteral("查找下一个\tF3")}));
        // The separator of level 2 belongs to this sub-menu too, not to the top menu around it.
        QCOMPARE(captionsOf(menu.item(20049)->popup), QStringList({QStringLiteral("无"), QStringLiteral("-")}));

        // Key code and modifier flags share one integer: 0x53 is the letter S, with the Ctrl and
        // Shift bits set on top.
        QCOMPARE(menu.item(20021)->shortcut, 0x53 | TextMenu::ShortcutCtrl | TextMenu::ShortcutShift);
        QVERIFY(menu.isItemChecked(20028));
        QVERIFY(menu.topMenu(0)->actions().at(3)->isChecked());
        QVERIFY(menu.isItemDisabled(60000));
        QVERIFY(!menu.item(60000)->action->isEnabled());

        // Separators are numbered above the largest id, in the order of the text.
        QList<int> separatorIds;
        for (const TextMenu::Item& i : menu.items()) {
            if (i.separator)
                separatorIds << i.id;
        }
        // The largest id in the sample is 60000, so its two separators become 60001 and 60002.
        QCOMPARE(separatorIds, QList<int>({60001, 60002}));

        // No action carries a shortcut: the owners handle their keys.
        for (const TextMenu::Item& i : menu.items())
            QVERIFY(i.action->shortcut().isEmpty());
        QVERIFY(menu.hasAcceleratorTable());
        // Four rows name a key: Ctrl+F4, F5, Ctrl+Shift+S and F3.
        QCOMPARE(menu.accelerators().size(), std::size_t(4));
    }

    void versionOneEqualsVersionTwo()
    {
        DefinedMenu one(definition(sampleRows(), 1));
        DefinedMenu two(definition(sampleRows(), 2));
        // Compared first because a failed QCOMPARE leaves the test, which keeps the loop from
        // indexing past the shorter list.
        QCOMPARE(one.items().size(), two.items().size());
        for (std::size_t i = 0; i < one.items().size(); ++i) {
            const TextMenu::Item& a = one.items()[i];
            const TextMenu::Item& b = two.items()[i];
            QCOMPARE(a.id, b.id);
            QCOMPARE(a.caption, b.caption);
            QCOMPARE(a.checked, b.checked);
            QCOMPARE(a.disabled, b.disabled);
            // Version 1 has no icon line, so the value must come out as -1, the same that the
            // version 2 text spells out.
            QCOMPARE(a.icon, -1);
            // Each menu owns different QMenu objects, so only the presence of a sub-menu can be
            // compared.
            QCOMPARE(bool(a.popup), bool(b.popup));
        }
    }

    void linesAreTrimmedAndPartialGroupsIgnored()
    {
        // CR LF line ends and U+3000 blanks around fields; a trailing half item is no item.
        QString text = definition({item(0, QStringLiteral("顶"), 1), item(1, QStringLiteral("甲"), 2)});
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        text.replace(QStringLiteral("甲"), QStringLiteral("\u3000甲 "));
        // Four lines of the twelve an item needs: level, both captions and the id 3.
        text += QStringLiteral("\r\n1\r\n乙\r\n乙\r\n3");
        DefinedMenu menu(text);
        QCOMPARE(menu.items().size(), std::size_t(2));
        QCOMPARE(menu.itemCaption(2), QStringLiteral("甲"));
        QVERIFY(!menu.item(3));
        // The leftover lines do not count as malformed: the build reaches its end and the table
        // exists, though no item here names a key.
        QVERIFY(menu.hasAcceleratorTable());
    }

    void sameKeyTwiceShowsTwiceFirstWins()
    {
        DefinedMenu menu(
            definition({item(0, QStringLiteral("顶"), 1), item(1, QStringLiteral("甲"), 2, QStringLiteral("F4")),
                        item(1, QStringLiteral("乙"), 3, QStringLiteral("f4"))}));
        QCOMPARE(menu.itemCaption(2), QStringLiteral("甲\tF4"));
        QCOMPARE(menu.itemCaption(3), QStringLiteral("乙\tF4"));
        QCOMPARE(menu.accelerators().size(), std::size_t(1));
        QCOMPARE(menu.accelerators()[0].id, 2);
        // The code of F4 with no modifier bits; the lower-case "f4" of the second item counts as
        // the same key.
        QCOMPARE(menu.accelerators()[0].shortcut, 0x73);
    }

    void malformedItemStopsTheBuild_data()
    {
        QTest::addColumn<Row>("bad");
        // Well-formed as it stands. Each case below copies it and spoils a single field, so a stop
        // can be put down to that field.
        Row r = item(1, QStringLiteral("坏"), 7);
        QTest::newRow("negative level") << [&] {
            Row x = r;
            x.level = QStringLiteral("-1");
            return x;
        }();
        QTest::newRow("level not a number") << [&] {
            Row x = r;
            x.level = QStringLiteral("a");
            return x;
        }();
        // 65535 is the highest id accepted, so this is the first value beyond it.
        QTest::newRow("id above 65535") << [&] {
            Row x = r;
            x.id = QStringLiteral("65536");
            return x;
        }();
        QTest::newRow("id 0") << [&] {
            Row x = r;
            x.id = QStringLiteral("0");
            return x;
        }();
        QTest::newRow("empty caption") << [&] {
            Row x = r;
            x.caption.clear();
            return x;
        }();
        QTest::newRow("flag 2") << [&] {
            Row x = r;
            x.checked = QStringLiteral("2");
            return x;
        }();
        QTest::newRow("flag empty") << [&] {
            Row x = r;
            x.ctrl.clear();
            return x;
        }();
        // -1 is the lowest icon value accepted and means none.
        QTest::newRow("icon below -1") << [&] {
            Row x = r;
            x.icon = QStringLiteral("-2");
            return x;
        }();
        QTest::newRow("key without name") << [&] {
            Row x = r;
            x.key = QStringLiteral("Num5");
            return x;
        }();
    }
    void malformedItemStopsTheBuild()
    {
        QFETCH(Row, bad);
        DefinedMenu menu(
            definition({item(0, QStringLiteral("顶"), 1), item(1, QStringLiteral("甲"), 2, QStringLiteral("F5")),
                        separator(1), bad, item(1, QStringLiteral("乙"), 8)}));
        // The top menu, the F5 item and the separator precede the bad row and survive; the good
        // row 8 after it is never reached.
        QCOMPARE(menu.items().size(), std::size_t(3));
        QCOMPARE(menu.itemCaption(2), QStringLiteral("甲\tF5"));
        QVERIFY(!menu.item(8));
        // Numbering starts above the largest id that was built, 2, so the separator gets 3; the 7
        // and 8 further down play no part.
        QCOMPARE(menu.items()[2].id, 3);  // the separator still gets its id
        // One bad row costs the whole table, even the F5 read before it, while the item's caption
        // still shows the key.
        QVERIFY(!menu.hasAcceleratorTable());
        QVERIFY(menu.accelerators().empty());
    }

    void separatorCannotOpenAMenu()
    {
        DefinedMenu menu(definition({item(0, QStringLiteral("顶"), 1), separator(1), item(2, QStringLiteral("甲"), 2),
                                     item(1, QStringLiteral("乙"), 3)}));
        // Just the top menu remains: the separator followed by a deeper level is itself dropped,
        // unlike one that merely precedes a malformed row.
        QCOMPARE(menu.items().size(), std::size_t(1));
        QVERIFY(!menu.hasAcceleratorTable());
    }

    void unknownVersionGivesNoMenu()
    {
        QString text = definition(sampleRows());
        // The version is the very first character of the text, so this turns "2" into "3" and
        // leaves the items intact.
        text[0] = QLatin1Char('3');
        DefinedMenu menu(text);
        QCOMPARE(menu.topMenuCount(), 0);
        QCOMPARE(menu.setItemChecked(20028, true), 0);
        QCOMPARE(menu.itemCaption(20013), QString());
        QCOMPARE(menu.popup(0, nullptr), 0);
    }

    void operationsById()
    {
        DefinedMenu menu(definition(sampleRows()));
        QCOMPARE(menu.setItemCaption(20013, QStringLiteral("关闭本页")), 1);
        // The new caption replaces the whole text, including the "\tCtrl+F4" part that the build
        // had added.
        QCOMPARE(menu.itemCaption(20013), QStringLiteral("关闭本页"));
        QCOMPARE(menu.item(20013)->action->text(), QStringLiteral("关闭本页"));

        QCOMPARE(menu.setItemChecked(20028, false), 1);
        QVERIFY(!menu.isItemChecked(20028));
        QVERIFY(!menu.item(20028)->action->isChecked());
        QCOMPARE(menu.setItemDisabled(60000, false), 1);
        QVERIFY(menu.item(60000)->action->isEnabled());

        // Appended beside the anchor, in the anchor's menu; an id in use is refused.
        QCOMPARE(menu.appendItem(60000, 60101, QStringLiteral("/tmp/a.txt"), QString()), 1);
        QCOMPARE(menu.appendItem(60000, 60101, QStringLiteral("/tmp/b.txt"), QString()), 0);
        QCOMPARE(menu.appendItem(60000, 20013, QStringLiteral("/tmp/b.txt"), QString()), 0);
        QCOMPARE(captionsOf(menu.item(20049)->popup),
                 QStringList({QStringLiteral("无"), QStringLiteral("-"), QStringLiteral("/tmp/a.txt")}));
        QCOMPARE(menu.deleteItem(60101), 1);
        QCOMPARE(menu.deleteItem(60101), 0);
        QCOMPARE(captionsOf(menu.item(20049)->popup), QStringList({QStringLiteral("无"), QStringLiteral("-")}));

        // Deleting a sub-menu takes its items along.
        QCOMPARE(menu.deleteItem(20006), 1);
        QVERIFY(!menu.item(20025));
        QCOMPARE(captionsOf(menu.topMenu(0)),
                 QStringList({QStringLiteral("关闭本页"), QStringLiteral("-"), QStringLiteral("自动换行")}));

        // 0 is no valid id and 12345 is not in the sample; the sum checks in one go that all four
        // operations report 0.
        for (int id : {0, 12345})
            QCOMPARE(menu.setItemCaption(id, QStringLiteral("x")) + menu.setItemChecked(id, true) +
                         menu.setItemDisabled(id, true) + menu.deleteItem(id),
                     0);
    }

    void popupGoesThroughTheModalFunction()
    {
        DefinedMenu menu(definition(sampleRows()));
        QWidget owner;
        // Pins the pointer position, so the test does not depend on where the real mouse is; the
        // nullptr at the end removes this source again.
        plat::ui::setCursorSourceForTesting([] { return QPoint(100, 200); });
        QList<plat::ModalRequest> asked;
        ModalAnswers answers([&](const plat::ModalRequest& r) {
            asked << r;
            auto* shown = qobject_cast<QMenu*>(r.subject);
            // Choose the checked item the way the user would: its action triggers.
            for (QAction* a : shown->actions()) {
                // Each action carries its item id as data, which lets the handler find an entry
                // without relying on captions.
                if (a->data().toInt() == 20028) {
                    // Triggering a checkable action makes Qt flip its check mark, which is what
                    // the checks on 20028 below are about.
                    a->trigger();
                    return 20028;
                }
            }
            return 0;
        });
        QCOMPARE(menu.popup(0, &owner), 20028);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, plat::ModalKind::PopupMenu);
        QCOMPARE(asked[0].subject, menu.topMenu(0));
        QCOMPARE(asked[0].owner, &owner);
        // Choosing does not flip the check mark; the owner does that by id.
        QVERIFY(menu.isItemChecked(20028));
        QVERIFY(menu.item(20028)->action->isChecked());
        // The sample has top menus 0 and 1 only, so index 2 returns 0 without asking the modal
        // function; the request count stays at 1.
        QCOMPARE(menu.popup(2, &owner), 0);
        QCOMPARE(asked.size(), 1);
        plat::ui::setCursorSourceForTesting(nullptr);
    }
};

// Supplies main() with the application object that the menus and widgets need. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTextMenu)
#include "tst_ui_text_menu.moc"
