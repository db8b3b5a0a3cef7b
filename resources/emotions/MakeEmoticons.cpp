// Draws the emoticons the program ships with into the folder given, one PNG
// file each. Users add their own pictures to the same folder.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

// The features below are placed by fixed coordinates around the centre 12, so a new size would
// change the face circle but not the eyes and mouths.
constexpr int Size = 24;
const QColor Face(0xff, 0xcc, 0x33);
const QColor Outline(0x99, 0x66, 0x00);
const QColor Ink(0x4a, 0x2c, 0x00);

// Leaves its brush and lack of a pen set on the painter; whatever is drawn next must set its own.
void eye(QPainter &painter, qreal x, qreal y)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawEllipse(QPointF(x, y), 1.6, 2.0);
}

void closedEye(QPainter &painter, qreal x, qreal y)
{
    painter.setPen(QPen(Ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The round caps add 0.75 at each end, so the lid is 5.5 wide.
    painter.drawLine(QPointF(x - 2, y), QPointF(x + 2, y));
}

// A curve from left to right through the middle point.
void mouth(QPainter &painter, qreal y, qreal bend)
{
    // The control point lies at y + bend, but a quadratic curve gets only half-way there: the
    // smile with y 14.5 and bend 5 has its lowest point at 17. As y grows downwards, a negative
    // bend gives the sad mouth.
    QPainterPath path(QPointF(7, y));
    path.quadTo(QPointF(12, y + bend), QPointF(17, y));
    painter.setPen(QPen(Ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Without this the brush left by eye would fill the area under the curve.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// The function adds only the features; draw has painted the face before calling it.
struct Emoticon
{
    const char *file;
    std::function<void(QPainter &)> draw;
};

const Emoticon Emoticons[] = {
    {"smile.png",
     [](QPainter &p) {
         eye(p, 8.5, 9.5);
         eye(p, 15.5, 9.5);
         mouth(p, 14.5, 5);
     }},
    {"laugh.png",
     [](QPainter &p) {
         closedEye(p, 8.5, 9.5);
         closedEye(p, 15.5, 9.5);
         QPainterPath open(QPointF(6.5, 13.5));
         open.quadTo(QPointF(12, 23), QPointF(17.5, 13.5));
         // Closing the path gives the open mouth its straight upper edge, which is then outlined
         // like the rest.
         open.closeSubpath();
         p.setPen(QPen(Ink, 1.2));
         p.setBrush(QColor(0xb0, 0x30, 0x20));
         p.drawPath(open);
     }},
    {"wink.png",
     [](QPainter &p) {
         eye(p, 8.5, 9.5);
         closedEye(p, 15.5, 9.5);
         mouth(p, 14.5, 5);
     }},
    {"sad.png",
     [](QPainter &p) {
         eye(p, 8.5, 9.5);
         eye(p, 15.5, 9.5);
         mouth(p, 17.5, -5);
     }},
    {"surprised.png",
     [](QPainter &p) {
         eye(p, 8.5, 9);
         eye(p, 15.5, 9);
         p.setPen(QPen(Ink, 1.5));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 16.5), 2.5, 3);
     }},
    {"tongue.png",
     [](QPainter &p) {
         eye(p, 8.5, 9.5);
         eye(p, 15.5, 9.5);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xe0, 0x50, 0x60));
         p.drawEllipse(QPointF(13, 17.5), 2.5, 3);
         // Drawn after the tongue, so the straight mouth line covers the tongue's upper end at
         // 14.5.
         mouth(p, 15, 0);
     }},
    {"cool.png",
     [](QPainter &p) {
         p.setPen(QPen(Ink, 1));
         p.setBrush(QColor(0x20, 0x20, 0x20));
         p.drawRoundedRect(QRectF(5, 7.5, 6, 4), 1.5, 1.5);
         p.drawRoundedRect(QRectF(13, 7.5, 6, 4), 1.5, 1.5);
         p.drawLine(QPointF(11, 8.5), QPointF(13, 8.5));
         mouth(p, 15, 4);
     }},
    {"neutral.png",
     [](QPainter &p) {
         eye(p, 8.5, 9.5);
         eye(p, 15.5, 9.5);
         mouth(p, 16, 0);
     }},
};

QImage draw(const Emoticon &emoticon)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the fill also keeps the corners around the face
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(Face);
    // The circle spans 1.5 to 22.5, and its 1-pixel outline reaches 1 to 23, inside the 24-pixel
    // image.
    painter.drawEllipse(QRectF(1.5, 1.5, Size - 3, Size - 3));
    emoticon.draw(painter);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_emoticons <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << "\n";
        return 1;
    }
    for (const Emoticon &emoticon : Emoticons) {
        const QString path = folder.filePath(QLatin1String(emoticon.file));
        // The first failure ends the run with code 1; pictures already written stay in the folder.
        if (!draw(emoticon).save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
