#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <list>
#include <utility>
#include <vector>
#include <zip.h>

// Zip packages for the theme tests, written with libzip.
using ZipEntries = std::vector<std::pair<QByteArray, QByteArray>>;

// Writes `entries` (name, contents) as a zip file at `path`, deflated; false on failure.
inline bool WriteZip(const QString& path, const ZipEntries& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// A square PNG of one colour.
inline QByteArray PngOf(const QColor& colour, int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A theme.cfg with CR LF line ends: the Name line (when `name` is not empty), then one
// "command = value" line per mapping.
inline QByteArray ThemeConfig(const QByteArray& name, const std::vector<std::pair<QByteArray, QByteArray>>& icons)
{
    QByteArray text = "[Theme]\r\n";
    if (!name.isEmpty())
        text += "Name = " + name + "\r\n";
    text += "\r\n[Icons]\r\n";
    for (const auto& [command, value] : icons)
        text += command + " = " + value + "\r\n";
    return text;
}
