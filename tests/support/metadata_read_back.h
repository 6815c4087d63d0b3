#pragma once

// Reading an output's metadata back as other programs see it, with Exiv2, and giving a test's
// input the metadata it needs.

#include "tests/support/temp_folder.h"

#include <QByteArray>
#include <QString>
#include <exiv2/exiv2.hpp>
#include <string>
#include <vector>

// An output read back with Exiv2.
struct ReadBack
{
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    bool thumbnail = false;

    // The value of `key` as text; empty when absent.
    std::string text(const std::string& key) const
    {
        if (key.rfind("Xmp.", 0) == 0) {
            const auto found = xmp.findKey(Exiv2::XmpKey(key));
            return found == xmp.end() ? std::string() : found->toString();
        }
        if (key.rfind("Iptc.", 0) == 0) {
            const auto found = iptc.findKey(Exiv2::IptcKey(key));
            return found == iptc.end() ? std::string() : found->toString();
        }
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        return found == exif.end() ? std::string() : found->toString();
    }

    // The Exif keys whose group or name mentions `part`.
    std::vector<std::string> exifKeysWith(const std::string& part) const
    {
        std::vector<std::string> keys;
        for (const Exiv2::Exifdatum& datum : exif) {
            if (datum.key().find(part) != std::string::npos)
                keys.push_back(datum.key());
        }
        return keys;
    }
};

// Empty when Exiv2 cannot read `bytes`.
inline ReadBack ReadBytes(const QByteArray& bytes)
{
    ReadBack back;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        image->readMetadata();
        back.exif = image->exifData();
        back.iptc = image->iptcData();
        back.xmp = image->xmpData();
        back.thumbnail = Exiv2::ExifThumbC(back.exif).copy().size_ > 0;
    } catch (const Exiv2::AnyError&) {
        return {};
    }
    return back;
}

// The metadata of the file at `path`.
inline ReadBack ReadMetadataOf(const QString& path)
{
    return ReadBytes(ReadFileBytes(path));
}

// `bytes` (a picture file) with Exif, XMP or IPTC set by `fill`.
template <typename Fill> QByteArray WithMetadata(const QByteArray& bytes, Fill fill)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
    image->readMetadata();
    fill(*image);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}
