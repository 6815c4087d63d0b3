// Writes the "standard" theme package from the built-in pictograms: theme.cfg and one
// PNG per command name at each toolbar edge. Run by the build:
//   pw_make_standard_theme OUTPUT.zip
#include "gui/command_icons.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <list>
#include <zip.h>

namespace {

constexpr int kEdges[] = {16, 24, 32, 48, 64};

QByteArray ThemeConfig()
{
    // CR LF line ends: the Name line lies well within the first 255 bytes.
    QByteArray text = "[Theme]\r\nName = Standard\r\n\r\n[Icons]\r\n";
    for (const QString& name : CommandNames())
        text += name.toLatin1() + " = " + name.toLower().toLatin1() + "\r\n";
    return text;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pw_make_standard_theme OUTPUT.zip\n", stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QFile::remove(output);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(output).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "pw_make_standard_theme: cannot create %s\n", argv[1]);
        return 1;
    }
    // libzip reads the buffers when the archive is closed: keep them until then.
    std::list<QByteArray> contents;
    const auto add = [&](const QByteArray& name, const QByteArray& bytes) {
        contents.push_back(bytes);
        zip_source_t* source = zip_source_buffer(archive, contents.back().constData(),
            zip_uint64_t(contents.back().size()), 0);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    };
    bool ok = add("theme.cfg", ThemeConfig());
    for (const QString& name : CommandNames()) {
        for (const int edge : kEdges) {
            const QByteArray entry = name.toLower().toLatin1() + '_' + QByteArray::number(edge) + ".png";
            ok = ok && add(entry, Png(CommandImage(name, edge)));
        }
    }
    if (!ok || zip_close(archive) != 0) {
        // A failed close leaves the archive open: give it up.
        zip_discard(archive);
        std::fprintf(stderr, "pw_make_standard_theme: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
