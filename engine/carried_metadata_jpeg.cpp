#include "engine/carried_metadata_p.h"

namespace {

// The JPEG segment marker bytes and the signature that opens an Exif segment.
constexpr char kStartOfImage[] = "\xFF\xD8";
constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr char kExifSignature[] = "Exif\0\0";
constexpr qsizetype kExifSignatureSize = 6;

} // namespace

std::optional<QByteArray> WithExifSegment(
    const QByteArray& jpeg, const Exiv2::ExifData& exif, Exiv2::ByteOrder byteOrder) noexcept
try {
    if (!jpeg.startsWith(QByteArray::fromRawData(kStartOfImage, 2)))
        return std::nullopt;
    Exiv2::MemIo tiff;
    Exiv2::TiffParser::encode(tiff, nullptr, 0, byteOrder, exif, Exiv2::IptcData(), Exiv2::XmpData());
    const auto tiffSize = qsizetype(tiff.size());
    if (tiffSize == 0 || tiffSize > kMaxExifSegmentBytes)
        return std::nullopt;
    const qsizetype length = 2 + kExifSignatureSize + tiffSize; // the length field counts itself

    // Past the start of image and any JFIF (APP0) segments, as Exif readers expect it. A JPEG
    // that holds an Exif (APP1) segment already is left to Exiv2, which replaces it.
    qsizetype at = 2;
    qsizetype insertAt = -1;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == kMarker && uchar(jpeg[at + 1]) != kStartOfScan) {
        const auto marker = uchar(jpeg[at + 1]);
        if (marker == kApp1)
            return std::nullopt;
        if (insertAt < 0 && marker != kApp0)
            insertAt = at;
        at += 2 + (qsizetype(uchar(jpeg[at + 2])) << 8 | uchar(jpeg[at + 3]));
    }
    if (insertAt < 0)
        insertAt = at;
    if (insertAt > jpeg.size())
        return std::nullopt;
    at = insertAt;
    QByteArray out;
    out.reserve(jpeg.size() + 2 + length);
    out.append(jpeg.constData(), at);
    out.append(char(kMarker));
    out.append(char(kApp1));
    out.append(char(length >> 8));
    out.append(char(length & 0xFF));
    out.append(kExifSignature, kExifSignatureSize);
    out.append(reinterpret_cast<const char*>(tiff.mmap()), tiffSize);
    out.append(jpeg.constData() + at, jpeg.size() - at);
    return out;
} catch (...) {
    return std::nullopt;
}
