// Pictures of the combo box in its states and of the colour picker, written beside the test
// programs ("screenshots/") for a person to look at. Consecutive states must look different.
#include "../controls/control_probe.h"
#include "pickers/color_picker.h"
#include "pickers/combo_box.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

// Each test builds its controls and takes them through named steps, with a picture after each. The
// steps are not independent: each starts from the state the one before left, so a list opened in
// one step stays open until it is toggled again.
class TestPickerScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // Set in initTestCase(), before the first save().
    QString m_folder;

    // Draws the widget into an image, writes it as a PNG and returns it, so that states() can
    // compare pictures without reading files.
    QImage save(QWidget& widget, const QString& name)
    {
        const QImage shot = widget.grab().toImage();
        const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // QVERIFY2 returns without a value when it fails, which a function returning QImage does
        // not allow. Inside the lambda it only leaves the lambda: the failure is recorded and the
        // picture is still returned.
        [&] { QVERIFY2(shot.save(path), qPrintable(path)); }();
        return shot;
    }

    // Applies each step, saves the picture as prefix_name, as in "combo_list_only_hot.png", and
    // compares it with the one before. Only neighbours are compared, so a step may return to an
    // earlier look.
    void states(QWidget& widget, const QString& prefix, const QList<std::pair<QString, std::function<void()>>>& steps)
    {
        // Starts as a null image, which no real picture equals, so the first step passes the
        // comparison. A list of one step is therefore saved but not really compared.
        QImage previous;
        for (const auto& [name, apply] : steps) {
            apply();
            const QImage shot = save(widget, prefix + QLatin1Char('_') + name);
            // The picture is saved before this check, so the one that failed is there to look at.
            // The remaining steps are then skipped.
            QVERIFY2(shot != previous, qPrintable(prefix + QLatin1Char('_') + name));
            previous = shot;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        // The mouse positions in the steps are plain pixels and fit only this scale.
        plat::ui::setScaleFactorForTesting(1.0);
        // Keeps the real mouse out of the pictures; only the moves made by the steps count.
        plat::ui::setCursorSourceForTesting([] { return QPoint(-1000, -1000); });
        m_folder = screenshotFolder();
    }

    void comboStates()
    {
        QWidget window;
        window.resize(520, 460);
        window.setStyleSheet(QStringLiteral("background: #F0F0F0"));
        // Declared after the window they are placed in, so they are destroyed before it. Otherwise
        // the window would delete its children, which live on the stack.
        rg_VelmoraZuGeKuang1 mode, length, colour, date, numbered;
        mode.rg_SetCaption(QStringLiteral("匹配方式"));
        mode.rg_SetItemsText(
            QStringLiteral("包含任意关键词\r\n包含所有关键词\r\n[-]\r\n不包含关键词\r\n通配符匹配\r\n正则表达式"));
        mode.rg_SetCurrentIndex(1);
        mode.rg_SetTipText(QStringLiteral("选择匹配方式"));
        QVERIFY(mode.createWindow(&window, 10, 10, 240, 26, 0, plat::ui::Control::Units::Pixels));

        length.rg_Style = 1;
        length.rg_SetItemsText(
            QStringLiteral("范围数值||-1||1\r\n在A和B之间\r\n单值||-1||1\r\n大于A\r\n小于A\r\n约等于A"));
        length.rg_SetCurrentIndex(1);
        QVERIFY(length.createWindow(&window, 270, 10, 200, 26, 0, plat::ui::Control::Units::Pixels));

        colour.rg_ColorMode = 1;
        // Each line is a name and a number after "|". Red is 255, or 0x0000FF, and blue is
        // 16711680, or 0xFF0000, so red is in the lowest byte, the reverse of the usual RRGGBB.
        colour.rg_SetItemsText(
            QStringLiteral("自定义颜色|-2\r\n白色|-1\r\n黑色|0\r\n红色|255\r\n绿色|65280\r\n蓝色|16711680"));
        // Not one of the listed values, so the picture shows a colour set from outside the list.
        colour.rg_SetColor(0x3080C0);
        QVERIFY(colour.createWindow(&window, 10, 250, 200, 26, 0, plat::ui::Control::Units::Pixels));

        date.rg_Style = 1;
        date.rg_NoDropButton = 1;
        date.rg_DateTimeMode = 1;
        date.rg_SetCaption(QStringLiteral("开始时间"));
        date.rg_SetItemsText(QStringLiteral("2012/12/21 15:31:10\r\n2012/12/21\r\n15:31:10"));
        date.rg_SetText(QStringLiteral("2024/12/21 21:31:10"));
        QVERIFY(date.createWindow(&window, 270, 250, 230, 26, 0, plat::ui::Control::Units::Pixels));

        numbered.rg_Numbering = 1;
        QStringList lines;
        // Rows 4 and 9 of the twelve are separators, leaving ten commands. Their names count the
        // lines, so "命令4" and "命令9" do not occur.
        for (int i = 1; i <= 12; ++i)
            lines << (i == 4 || i == 9 ? QStringLiteral("[-]") : QStringLiteral("命令%1").arg(i));
        numbered.rg_SetItemsText(lines.join(QStringLiteral("\r\n")));
        numbered.rg_SetCurrentIndex(2);
        QVERIFY(numbered.createWindow(&window, 270, 300, 230, 26, 0, plat::ui::Control::Units::Pixels));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The last step points 98 pixels down, measured in the combo itself: 26 for the closed
        // box, 2 more, three rows of 20, and 10 to reach the middle of a row.
        states(mode, QStringLiteral("combo_list_only"),
               {{QStringLiteral("closed"), [&] { mode.rg_Redraw(); }},
                {QStringLiteral("hot"), [&] { move(mode, QPoint(230, 10)); }},
                {QStringLiteral("open"), [&] { mode.rg_ToggleDropList(); }},
                {QStringLiteral("open_hover"), [&] { move(mode, QPoint(60, 26 + 2 + 20 * 3 + 10)); }}});
        // Taken while the list is still open, to show how it lies over the rest of the window; the
        // toggle after it closes the list.
        save(window, QStringLiteral("combo_window_list_open"));
        mode.rg_ToggleDropList();
        states(length, QStringLiteral("combo_editable"),
               {{QStringLiteral("closed"), [&] { length.rg_Redraw(); }},
                {QStringLiteral("open"), [&] { length.rg_ToggleDropList(); }}});
        length.rg_ToggleDropList();
        states(
            colour, QStringLiteral("combo_colour"),
            {{QStringLiteral("closed"), [&] { colour.rg_Redraw(); }},
             {QStringLiteral("open"), [&] { colour.rg_ToggleDropList(); }},
             {QStringLiteral("open_hover"), [&] { move(colour, QPoint(60, 2 + colour.rg_GetRowHeight() * 3 + 5)); }}});
        save(window, QStringLiteral("combo_window_colour_open"));
        // The last step left a row hovered; it is cleared before the list closes.
        colour.rg_HoverRow = -1;
        colour.rg_ToggleDropList();
        // The cast gives null for any other kind of widget, so it is checked before the step below
        // uses the pointer.
        auto* edit = qobject_cast<QLineEdit*>(date.editWidget());
        QVERIFY(edit);
        states(date, QStringLiteral("combo_date"),
               {{QStringLiteral("text"), [&] { date.rg_Redraw(); }}, {QStringLiteral("month_selected"), [&] {
                                                                          edit->setFocus();
                                                                          // In "2024/12/21 21:31:10" the year takes characters
                                                                          // 0 to 3, the slash 4 and the month 5 and 6.
                                                                          // Position 6 is between the two digits of the month.
                                                                          edit->setCursorPosition(6);
                                                                          date.rg_EditDateTimePart(-1);
                                                                          date.rg_EditDateTimePart(plat::ui::VkUp);
                                                                      }}});
        states(numbered, QStringLiteral("combo_numbered"),
               {{QStringLiteral("open"), [&] { numbered.rg_ToggleDropList(); }}});
        save(window, QStringLiteral("combo_window_numbered_open"));
        // The toggle closes the list again before the last control is taken.
        numbered.rg_ToggleDropList();
        // The grey heading the wheel passes over.
        move(length, QPoint(100, 10));
        states(length, QStringLiteral("combo_disabled"),
               {{QStringLiteral("disabled"), [&] { length.rg_SetDisabled(1); }}});
    }

    // The picker is opened at a small anchor widget with a colour already set, then hovered, then
    // given another saturation.
    void colorPicker()
    {
        QWidget anchor;
        anchor.setGeometry(20, 20, 200, 26);
        anchor.show();
        rg_VelmoraYanSeXuanZeChuangKouLei picker;
        picker.openAt(&anchor, 0x3080C0);
        QVERIFY(picker.isVisible());
        // The first step does nothing, since the picker is already open and only its picture is
        // wanted. The hover is not undone before the saturation changes.
        states(picker, QStringLiteral("color_picker"),
               {{QStringLiteral("open"), [] {}},
                {QStringLiteral("hover"),
                 [&] {
                     // The cell is asked for its rectangle, so the test does not depend on the
                     // cell size. The move is made on the colour field, not on the picker around
                     // it.
                     const QRect r = picker.cellRect(6, 12);
                     move(*picker.colorField(), r.center());
                 }},
                {QStringLiteral("saturation_120"), [&] { picker.saturationBar()->rg_SetPosition(121); }}});
    }
};

QTEST_MAIN(TestPickerScreenshots)
#include "tst_picker_screenshots.moc"
