// Renders an SVG icon to a square PNG: render_icon SOURCE.svg SIZE OUT.png
// Used by the build to make the hicolor PNG sizes from the drawn SVGs.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: render_icon SOURCE.svg SIZE OUT.png\n", stderr);
        return 1;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (size <= 0) {
        std::fprintf(stderr, "render_icon: \"%s\" is not a size in pixels\n", argv[2]);
        return 1;
    }
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read the SVG \"%s\"\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write \"%s\"\n", argv[3]);
        return 1;
    }
    return 0;
}
