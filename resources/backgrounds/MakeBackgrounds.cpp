// Draws the page backgrounds the program ships with into the folder given,
// one PNG file each. Each one tiles without a seam. The Background dialog's
// picture picker opens in this folder until another one has been used.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <functional>

namespace {

struct Background
{
    const char *file;
    QSize size;
    QColor paper;
    std::function<void(QPainter &, const QSize &)> draw;
};

// Ruled lines, as in an exercise book.
void ruled(QPainter &painter, const QSize &size)
{
    painter.setPen(QPen(QColor(0xa8, 0xc4, 0xe0), 1));
    painter.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
}

// Squared paper: a fine grid.
void squared(QPainter &painter, const QSize &size)
{
    painter.setPen(QPen(QColor(0xc8, 0xd8, 0xc8), 1));
    painter.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    painter.drawLine(size.width() - 1, 0, size.width() - 1, size.height());
}

// Laid paper: fine horizontal lines, wider vertical ones far apart.
void laid(QPainter &painter, const QSize &size)
{
    painter.setPen(QPen(QColor(0xe6, 0xdc, 0xc4), 1));
    for (int y = 0; y < size.height(); y += 4)
        painter.drawLine(0, y, size.width(), y);
    painter.setPen(QPen(QColor(0xe0, 0xd4, 0xb8), 1));
    painter.drawLine(size.width() / 2, 0, size.width() / 2, size.height());
}

// Dots in a diagonal pattern.
void dotted(QPainter &painter, const QSize &size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf0, 0xc8, 0xc8));
    const qreal r = 1.6;
    for (const QPointF &at :
         {QPointF(size.width() / 4.0, size.height() / 4.0), QPointF(size.width() * 3 / 4.0, size.height() * 3 / 4.0)})
        painter.drawEllipse(at, r, r);
}

const Background Backgrounds[] = {
    {"Ruled.png", {64, 24}, QColor(0xfd, 0xfd, 0xf8), ruled},
    {"Squared.png", {16, 16}, QColor(0xfa, 0xfd, 0xfa), squared},
    {"Laid paper.png", {96, 32}, QColor(0xf7, 0xf0, 0xdf), laid},
    {"Dots.png", {24, 24}, QColor(0xff, 0xf8, 0xf6), dotted},
};

QImage draw(const Background &background)
{
    QImage image(background.size, QImage::Format_RGB32);
    image.fill(background.paper);
    QPainter painter(&image);
    background.draw(painter, background.size);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_backgrounds <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << "\n";
        return 1;
    }
    for (const Background &background : Backgrounds) {
        const QString path = folder.filePath(QLatin1String(background.file));
        if (!draw(background).save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
