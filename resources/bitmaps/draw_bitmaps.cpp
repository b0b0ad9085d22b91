// Draws the banner's bitmaps (ids 548-567) into the folder given as the argument. They are our
// own drawings, compiled in through bitmaps.qrc; run this again only to change them:
//   g++ -std=c++20 -fPIC draw_bitmaps.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_bitmaps
//   QT_QPA_PLATFORM=offscreen /tmp/draw_bitmaps resources/bitmaps
// Each picture is drawn at its design size times the column's factor, then reduced to a palette
// of a few colours blended towards white (8-bit), except 554, which stays 24-bit.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor Blue(0x1F, 0x5F, 0xB8);
const QColor Teal(0x12, 0x9C, 0x8E);
const QColor Green(0x00, 0xA8, 0x00);
const QColor Orange(0xFF, 0x88, 0x00);
const QColor Ink(0x33, 0x33, 0x33);

// Every colour of the pictures, each with its blends towards white.
QList<QRgb> palette()
{
    QList<QRgb> table;
    for (const QColor& c : {Blue, Teal, Green, Orange, Ink}) {
        for (int k = 0; k < 48; ++k) {
            const double t = k / 47.0;
            table.append(qRgb(int(c.red() + (255 - c.red()) * t), int(c.green() + (255 - c.green()) * t),
                              int(c.blue() + (255 - c.blue()) * t)));
        }
    }
    table.append(qRgb(255, 255, 255));
    return table;
}

void drawLogo(QPainter& p)
{
    // A funnel over a sheet of paper, then the name.
    p.setPen(Qt::NoPen);
    p.setBrush(Teal);
    p.drawRoundedRect(QRectF(6, 9, 52, 52), 12, 12);
    QPainterPath funnel;
    funnel.moveTo(16, 21);
    funnel.lineTo(48, 21);
    funnel.lineTo(36, 36);
    funnel.lineTo(36, 49);
    funnel.lineTo(28, 53);
    funnel.lineTo(28, 36);
    funnel.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(funnel);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Blue);
    p.drawText(QRectF(64, 10, 145, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellidor"));
    p.setPen(Qt::NoPen);
    p.setBrush(Teal);
    p.drawRect(QRectF(66, 50, 138, 3));
    QFont small(QStringLiteral("WenQuanYi Micro Hei"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(Ink);
    p.drawText(QRectF(66, 54, 140, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("文件筛选工具"));
}

void drawUsageNotes(QPainter& p)
{
    // A round badge with a question mark.
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawEllipse(QRectF(4, 4, 44, 44));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(32);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 44, 44), Qt::AlignCenter, QStringLiteral("?"));
}

void drawHome(QPainter& p)
{
    // A house: roof, walls, door.
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    QPainterPath roof;
    roof.moveTo(34.5, 3);
    roof.lineTo(64, 26);
    roof.lineTo(5, 26);
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawRect(QRectF(13, 24, 43, 25));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(29, 31, 11, 18), 2, 2);
    p.drawRect(QRectF(17, 30, 8, 7));
    p.drawRect(QRectF(44, 30, 8, 7));
}

void drawSupport(QPainter& p)
{
    // A speech bubble with three dots.
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawRoundedRect(QRectF(2, 6, 39, 30), 8, 8);
    QPainterPath tail;
    tail.moveTo(10, 34);
    tail.lineTo(10, 46);
    tail.lineTo(22, 34);
    tail.closeSubpath();
    p.drawPath(tail);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(9 + i * 10, 18, 6, 6));
}

struct Picture {
    int firstId;
    QSize design;
    std::function<void(QPainter&)> draw;
    std::vector<QSize> sizes;
};

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_bitmaps <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::vector<Picture> pictures = {
        {548, {209, 70}, drawLogo, {{209, 70}, {262, 87}, {318, 105}, {368, 122}, {422, 140}}},
        {553, {52, 52}, drawUsageNotes, {{52, 52}, {64, 64}, {80, 80}, {96, 96}, {112, 112}}},
        {558, {69, 52}, drawHome, {{69, 52}, {85, 64}, {106, 80}, {128, 96}, {148, 112}}},
        {563, {43, 51}, drawSupport, {{43, 51}, {54, 64}, {68, 80}, {82, 96}, {96, 112}}},
    };
    const QList<QRgb> table = palette();
    for (const Picture& picture : pictures) {
        for (size_t column = 0; column < picture.sizes.size(); ++column) {
            const QSize size = picture.sizes[column];
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(double(size.width()) / picture.design.width(), double(size.height()) / picture.design.height());
            picture.draw(p);
            p.end();
            const int id = picture.firstId + int(column);
            const QImage out =
                id == 554 ? image : image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
            const QString path = QStringLiteral("%1/%2.bmp").arg(folder).arg(id);
            if (!out.save(path, "BMP")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
