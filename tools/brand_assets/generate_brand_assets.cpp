// Renders the brand drawing into the two committed raster resources:
// brand-robot.png (256 px, scaled down by the window at run time) and
// app-icon.ico (one image per common Windows icon size).

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

constexpr int BRAND_EDGE = 256;
// The order here is also the order of the images in the icon file, because ico_bytes pairs each
// image with its edge by index.
constexpr int ICON_EDGES[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// Paints in the premultiplied format and returns plain ARGB, since icon_image_bytes reads the
// pixels as QRgb values whose colours must not be scaled by alpha.
QImage render(QSvgRenderer& renderer, int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the area the drawing leaves free
    // would hold garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, edge, edge));
    // Painting has to be finished before the image is converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void append_u16(QByteArray& out, quint16 value)
{
    // Both append helpers fix the byte order first, so the copied bytes are the same on any host.
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void append_u32(QByteArray& out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Small sizes are stored as 32-bit DIBs (with the AND mask that older readers
// expect); the 256 px image as PNG, which every reader since Vista accepts.
QByteArray icon_image_bytes(const QImage& image)
{
    if (image.width() >= 256) {
        return png_bytes(image);
    }
    const int edge = image.width();
    // The mask has one bit per pixel, and its rows are padded to 32 bits. Edge 16 gives 4 bytes a
    // row; edge 40 gives (71 / 32) * 4 = 8.
    const int mask_stride = ((edge + 31) / 32) * 4;
    QByteArray out;
    // The header states its own length: the fields from here to the last zero add up to 40 bytes.
    append_u32(out, 40);
    append_u32(out, static_cast<quint32>(edge));
    append_u32(out, static_cast<quint32>(edge * 2)); // colour rows plus mask rows
    append_u16(out, 1);
    append_u16(out, 32);
    append_u32(out, 0); // BI_RGB
    // For edge 16 this is 16 * 16 * 4 = 1024 colour bytes plus 4 * 16 = 64 mask bytes, 1088 in
    // all.
    append_u32(out, static_cast<quint32>(edge * edge * 4 + mask_stride * edge));
    append_u32(out, 0);
    append_u32(out, 0);
    append_u32(out, 0);
    append_u32(out, 0);
    // A positive height means that rows are stored bottom row first, so both loops run upwards.
    // Colour rows need no padding at four bytes a pixel.
    for (int y = edge - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < edge; ++x) {
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    for (int y = edge - 1; y >= 0; --y) {
        QByteArray mask_row(mask_stride, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < edge; ++x) {
            // Only fully transparent pixels set a mask bit; partly transparent ones rely on the
            // alpha byte. The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
            if (qAlpha(row[x]) == 0) {
                mask_row[x / 8] = static_cast<char>(mask_row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(mask_row);
    }
    return out;
}

QByteArray ico_bytes(QSvgRenderer& renderer)
{
    // All images are encoded before the directory is written, because each directory entry needs
    // the size and offset of its image.
    std::vector<QByteArray> images;
    for (const int edge : ICON_EDGES) {
        images.push_back(icon_image_bytes(render(renderer, edge)));
    }
    QByteArray out;
    append_u16(out, 0);
    append_u16(out, 1); // icon
    append_u16(out, static_cast<quint16>(images.size()));
    // The images start after the 6-byte header and one 16-byte entry each. Nine images put the
    // first at 6 + 144 = 150, and the next follows the 1128 bytes of the 16 px image at 1278.
    quint32 offset = static_cast<quint32>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int edge = ICON_EDGES[i];
        // Width and height have one byte each, and the format writes 256 as 0.
        out.append(static_cast<char>(edge >= 256 ? 0 : edge));
        out.append(static_cast<char>(edge >= 256 ? 0 : edge));
        out.append('\0'); // no palette
        out.append('\0');
        append_u16(out, 1);
        append_u16(out, 32);
        append_u32(out, static_cast<quint32>(images[i].size()));
        append_u32(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    return out;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file that replaces the target only on commit, so a failure
    // before that leaves an existing resource as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "generate_brand_assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of argc here, so the count below sees only what is left.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_brand_assets <brand-robot.svg> <resources folder>\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "generate_brand_assets: the drawing cannot be read\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // If the first write fails, the icon is neither rendered nor written. If only the second
    // fails, the new PNG stays in place.
    const bool written =
        write_file(out.filePath(QStringLiteral("brand-robot.png")), png_bytes(render(renderer, BRAND_EDGE))) &&
        write_file(out.filePath(QStringLiteral("app-icon.ico")), ico_bytes(renderer));
    return written ? 0 : 1;
}
