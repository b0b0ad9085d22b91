// Pictures of every control of this folder in its states, written beside the test programs
// ("screenshots/") for a person to look at. Each picture is checked to differ from its neighbour
// state, so a state that draws nothing new is noticed here too.
#include "control_probe.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/scroll_bar.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/icon_cache.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

// Draws each control through a list of named states and writes one picture per state, then one of
// the whole window. The one test, gallery(), builds the controls on a single parent window, waits
// until it is exposed, and hands each control with its steps to states(). That applies a step,
// lets save() grab and write the picture, and compares it with the picture before. Steps build on
// each other, because a control keeps what earlier steps set, so their order matters.
// initTestCase() must have run first, as it fixes the scale and the target folder.
class TestControlScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // Has no slash at its end; save() puts one between folder and name.
    QString m_folder;

    // Returns the grabbed picture even if writing the file failed, so the comparison in states()
    // still runs.
    QImage save(QWidget& control, const QString& name)
    {
        // grab() renders the widget itself, not the screen, so windows lying over it don't show in
        // the picture.
        const QImage shot = control.grab().toImage();
        const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // QVERIFY2 leaves its function with a plain return, which does not compile in a function
        // returning QImage. Inside the lambda it ends the lambda alone, and the failure is still
        // recorded.
        [&] { QVERIFY2(shot.save(path), qPrintable(path)); }();
        return shot;
    }

    // Saves the control once per state; consecutive states must look different.
    void states(QWidget& control, const QString& prefix, const QList<std::pair<QString, std::function<void()>>>& steps)
    {
        // Starts as a null image, which differs from any real grab. A list with one state
        // therefore only proves that the grab gave a picture.
        QImage previous;
        for (const auto& [name, apply] : steps) {
            apply();
            const QImage shot = save(control, prefix + QLatin1Char('_') + name);
            // A failure leaves states() at once, so the remaining states of this control are not
            // saved, but gallery() goes on with the next control.
            QVERIFY2(shot != previous, qPrintable(prefix + QLatin1Char('_') + name));
            previous = shot;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        // Set before any control exists, so sizes and fonts don't follow the scaling of the
        // machine that runs the test.
        plat::ui::setScaleFactorForTesting(1.0);
        m_folder = screenshotFolder();
    }

    void gallery()
    {
        // Declared before the controls so that it is destroyed after them. A QWidget deletes the
        // children it still has, and these children live on the stack.
        QWidget window;
        window.resize(520, 420);
        rg_VelmoraAnNiu1 button, iconButton, multiLine, themed;
        rg_VelmoraXuanZhongKuang1 box;
        std::array<rg_VelmoraXuanZhongKuang1, 3> radios;
        rg_VelmoraXuanZhongKuangChanXuanLei1 group;
        rg_VelmoraBiaoQian2 heading, framed;
        rg_VelmoraGunDongTiao1 horizontal, vertical;
        // The QVERIFY leaves only this lambda: a control that can't be created is recorded as a
        // failure, and the layout continues.
        const auto place = [&](plat::ui::Control& c, int x, int y, int w, int h) {
            QVERIFY(c.createWindow(&window, x, y, w, h, 0, plat::ui::Control::Units::Pixels));
        };
        place(button, 10, 10, 102, 30);
        button.rg_SetCaption(QStringLiteral("确定"));
        iconButton.rg_ImageData[0] = rg_Velmora_MingLingJi::svgResourceBytes(520);
        place(iconButton, 120, 10, 120, 30);
        iconButton.rg_SetCaption(QStringLiteral("恢复默认"));
        place(multiLine, 250, 10, 120, 50);
        multiLine.rg_SetCaption(QStringLiteral("开始\r\n筛选文件"));
        place(themed, 380, 10, 120, 30);
        themed.rg_SetCaption(QStringLiteral("主题色"));
        themed.rg_SetThemeColor(0xD06F2F);
        place(box, 10, 70, 150, 24);
        box.rg_SetCaption(QStringLiteral("包含子文件夹"));
        // The radios start at x = 170, 260 and 350; with a width of 85 this leaves 5 pixels
        // between them.
        for (int i = 0; i < 3; ++i) {
            place(radios[size_t(i)], 170 + 90 * i, 70, 85, 24);
            radios[size_t(i)].rg_SetCaption(QStringLiteral("选项%1").arg(i + 1));
            group.addMember(&radios[size_t(i)]);
        }
        // Checks the middle member, so that radios[0] is still unchecked when its own pictures
        // begin.
        radios[1].rg_SetChecked(1);
        place(heading, 10, 110, 240, 40);
        heading.rg_SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
        heading.rg_SetCaption(QStringLiteral("筛选结果"));
        place(framed, 260, 110, 240, 90);
        framed.rg_LineStyle = 2;
        framed.rg_SideLineMode = 0;
        framed.rg_SetCaption(QStringLiteral("分类设置"));
        horizontal.rg_MaxPosition = 10;
        place(horizontal, 10, 220, 200, 16);
        vertical.rg_Orientation = 1;
        vertical.rg_MaxPosition = 41;
        vertical.rg_ItemCount = 50;
        place(vertical, 230, 220, 16, 180);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Builds a step instead of drawing at once. The closure holds the control by reference, so
        // the control must outlive the list of steps; the state number is copied. Check boxes fit
        // as well, since they convert to the button type.
        const auto redraw = [](rg_VelmoraAnNiu1& b, int state) {
            return [&b, state] {
                b.rg_VisualState = state;
                b.rg_Redraw();
            };
        };
        states(button, QStringLiteral("button"),
               {{QStringLiteral("normal"), redraw(button, 0)},
                {QStringLiteral("hover"), redraw(button, 1)},
                {QStringLiteral("pressed"), redraw(button, 2)},
                {QStringLiteral("disabled"), redraw(button, 3)},
                {QStringLiteral("progress50"), [&] {
                     // The step before left state 3, so state 0 comes back first; otherwise the
                     // progress would be pictured on the disabled look.
                     button.rg_VisualState = 0;
                     button.rg_ProgressColor = 0x9CE0B0;
                     button.rg_ProgressPercent = 50;
                     button.rg_Redraw();
                 }}});
        states(iconButton, QStringLiteral("icon_button"),
               {{QStringLiteral("normal"), redraw(iconButton, 0)}, {QStringLiteral("hover_derived"), [&] {
                                                                        // Only entry 0 of rg_ImageData was filled above, so
                                                                        // the hover picture gets no image of its own here.
                                                                        // The transform has to be set before the redraw.
                                                                        iconButton.rg_HoverImageTransform = 2;
                                                                        redraw(iconButton, 1)();
                                                                    }}});
        states(multiLine, QStringLiteral("multi_line"), {{QStringLiteral("normal"), redraw(multiLine, 0)}});
        states(themed, QStringLiteral("themed"),
               {{QStringLiteral("normal"), redraw(themed, 0)}, {QStringLiteral("hover"), redraw(themed, 1)}});
        states(box, QStringLiteral("check_box"),
               {{QStringLiteral("unchecked"), redraw(box, 0)},
                {QStringLiteral("unchecked_hover"), redraw(box, 1)},
                {QStringLiteral("checked_hover"),
                 [&] {
                     // Hover stays on while the check changes, and the next step changes only the
                     // hover. Each neighbouring pair thus differs in one thing.
                     box.rg_Checked = 1;
                     redraw(box, 1)();
                 }},
                {QStringLiteral("checked"), redraw(box, 0)}});
        states(radios[0], QStringLiteral("radio"),
               {{QStringLiteral("unchecked"), redraw(radios[0], 0)},
                {QStringLiteral("unchecked_hover"), redraw(radios[0], 1)},
                {QStringLiteral("checked_hover"), [&] { group.rg_CheckMember(&radios[0]); }},
                {QStringLiteral("checked"), redraw(radios[0], 0)}});
        states(heading, QStringLiteral("label"), {{QStringLiteral("heading"), [&] { heading.rg_Redraw(); }}});
        states(framed, QStringLiteral("label"), {{QStringLiteral("lines_and_side"), [&] { framed.rg_Redraw(); }}});
        states(horizontal, QStringLiteral("scroll_bar_horizontal"),
               {{QStringLiteral("start"), [&] { horizontal.rg_Redraw(0, 0, 1); }},
                {QStringLiteral("second_arrow_pressed"),
                 [&] {
                     // The position moves from the start to 4 and the arrow is drawn pressed in
                     // the same step; thumb_hot then keeps position 4.
                     horizontal.rg_SetPosition(4);
                     horizontal.rg_Redraw(2, 1, 1);
                 }},
                {QStringLiteral("thumb_hot"), [&] { horizontal.rg_Redraw(3, 1, 1); }},
                {QStringLiteral("end"), [&] { horizontal.rg_SetPosition(10); }}});
        states(vertical, QStringLiteral("scroll_bar_vertical"),
               {{QStringLiteral("middle"), [&] { vertical.rg_SetPosition(20); }},
                {QStringLiteral("first_arrow_pressed"), [&] { vertical.rg_Redraw(1, 1, 1); }}});
        // Taken last, so it shows the controls as their final steps left them, such as the button
        // with half its progress. Nothing is compared here.
        save(window, QStringLiteral("gallery"));
    }
};

// Supplies main() with the application object that widgets need. The moc include below it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestControlScreenshots)
#include "tst_control_screenshots.moc"
