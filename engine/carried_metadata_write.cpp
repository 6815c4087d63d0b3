#include "engine/carried_metadata_p.h"

#include "core/format_registry.h"
#include "core/product.h"

#include <optional>
#include <string>

namespace {

// A JPEG segment holds at most 65533 bytes after its marker and length; an XMP packet shares
// it with its namespace name (29 bytes) and the Exif block with "Exif\0\0".
constexpr std::int64_t kJpegXmpBytes = 65533 - 29;
constexpr std::uint16_t kOrientationUpright = 1;
constexpr std::uint16_t kColorSpaceSrgb = 1;

// Sets `key` where the metadata has it already.
void SetXmpIfPresent(Exiv2::XmpData& xmp, const char* key, const std::string& value)
{
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found != xmp.end())
        found->setValue(value);
}

// Mends what the conversion made false: the picture is upright, has the output's size and
// sRGB colours, and was written by this program.
void MendForOutput(CarriedMetadata::Data& data, const MetadataTarget& target)
{
    Exiv2::ExifData& exif = data.exif;
    if (!exif.empty()) {
        exif["Exif.Image.Orientation"] = kOrientationUpright;
        exif["Exif.Image.Software"] = ProductTitle().toStdString();
        exif["Exif.Photo.PixelXDimension"] = std::uint32_t(target.width);
        exif["Exif.Photo.PixelYDimension"] = std::uint32_t(target.height);
        exif["Exif.Photo.ColorSpace"] = kColorSpaceSrgb;
        const auto index = exif.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
        if (index != exif.end())
            index->setValue("R98");
    }
    Exiv2::XmpData& xmp = data.xmp;
    SetXmpIfPresent(xmp, "Xmp.tiff.Orientation", std::to_string(kOrientationUpright));
    SetXmpIfPresent(xmp, "Xmp.tiff.Software", ProductTitle().toStdString());
    SetXmpIfPresent(xmp, "Xmp.exif.PixelXDimension", std::to_string(target.width));
    SetXmpIfPresent(xmp, "Xmp.exif.PixelYDimension", std::to_string(target.height));
    SetXmpIfPresent(xmp, "Xmp.exif.ColorSpace", std::to_string(kColorSpaceSrgb));
}

// The XMP packet to write; empty when there is none, it cannot be made or it is over `limit`.
std::string XmpPacketOf(const Exiv2::XmpData& xmp, std::int64_t limit)
{
    std::string packet;
    if (xmp.empty() || Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
        return {};
    return std::int64_t(packet.size()) <= limit ? packet : std::string();
}

// `encoded` with the metadata written in; none when Exiv2 refuses.
std::optional<QByteArray> WriteIntoOrThrow(const QByteArray& encoded, CarriedMetadata::Data& data,
    const std::string& xmpPacket, bool withExif)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
    if (!image.get())
        return std::nullopt;
    image->clearMetadata();
    if (withExif)
        image->exifData() = std::move(data.exif);
    image->setIptcData(data.iptc);
    image->setXmpPacket(xmpPacket);
    image->writeXmpFromPacket(true);
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0)
        return std::nullopt;
    const long size = long(io.size());
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(bytes.data()), size);
    io.close();
    if (read != size)
        return std::nullopt;
    return bytes;
}

// The JPEG segment marker bytes and the signature that opens an Exif segment.
constexpr char kStartOfImage[] = "\xFF\xD8";
constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr char kExifSignature[] = "Exif\0\0";
constexpr qsizetype kExifSignatureSize = 6;
constexpr qsizetype kMaxSegmentLength = 0xFFFF; // the length field counts itself

// A JPEG that the encoder wrote without metadata, with an Exif segment of `exif` after its
// JFIF segment; none when the Exif does not fit one segment. The Exif alone is the common
// case (a camera file without XMP or IPTC): written so, it takes one encoding of the Exif
// and no parse of the JPEG.
std::optional<QByteArray> WithExifSegment(
    const QByteArray& jpeg, const Exiv2::ExifData& exif, Exiv2::ByteOrder byteOrder)
{
    if (!jpeg.startsWith(QByteArray::fromRawData(kStartOfImage, 2)))
        return std::nullopt;
    Exiv2::MemIo tiff;
    Exiv2::TiffParser::encode(tiff, nullptr, 0, byteOrder, exif, Exiv2::IptcData(), Exiv2::XmpData());
    const auto tiffSize = qsizetype(tiff.size());
    const qsizetype length = 2 + kExifSignatureSize + tiffSize;
    if (tiffSize == 0 || length > kMaxSegmentLength)
        return std::nullopt;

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
}

// Takes the Exif of `data` when `withExif` is set.
std::optional<QByteArray> WriteInto(const QByteArray& encoded, CarriedMetadata::Data& data,
    const std::string& xmpPacket, bool withExif)
{
    try {
        return WriteIntoOrThrow(encoded, data, xmpPacket, withExif);
    } catch (...) {
        return std::nullopt;
    }
}

// The metadata that goes in: the input's, or, when Exiv2 could not read the input, what the
// decoder's metadata made of the encoded file with the sidecars' XMP merged over it.
CarriedMetadata::Data MetadataToWrite(const QByteArray& encoded, CarriedMetadata::Data&& carried)
{
    if (carried.fromInput)
        return std::move(carried);
    CarriedMetadata::Data data;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
    if (image.get()) {
        image->readMetadata();
        data.exif = std::move(image->exifData());
        data.iptc = std::move(image->iptcData());
        data.xmp = std::move(image->xmpData());
        LeaveOutFalseExif(data.exif);
    }
    MergeXmpOver(data.xmp, carried.xmp);
    return data;
}

} // namespace

QByteArray WriteCarriedMetadata(const QByteArray& encoded, CarriedMetadata metadata, const MetadataTarget& target)
{
    const OutputFormatRow* row = FindOutputFormatRow(target.extension);
    if (!row || row->metadata != OutputMetadata::Carried || !metadata.hasAnything())
        return encoded;
    PrepareMetadataLibrary();
    try {
        CarriedMetadata::Data data = MetadataToWrite(encoded, std::move(*metadata.data()));
        MendForOutput(data, target);
        const bool jpeg = target.extension == u"jpg";
        if (jpeg)
            LeaveOutWhatJpegCannotHold(data.exif);
        if (jpeg && data.fromInput && data.iptc.empty() && data.xmp.empty()) {
            if (std::optional<QByteArray> bytes = WithExifSegment(encoded, data.exif, data.byteOrder))
                return *std::move(bytes);
        }
        const std::string packet = XmpPacketOf(data.xmp, jpeg ? kJpegXmpBytes : kMaxXmpBytes);
        if (const std::optional<QByteArray> bytes = WriteInto(encoded, data, packet, true))
            return *bytes;
        // Exif that Exiv2 cannot fit (a JPEG segment holds 64 KiB) is left out; the rest goes in.
        if (const std::optional<QByteArray> bytes = WriteInto(encoded, data, packet, false))
            return *bytes;
    } catch (...) {
        // Metadata that Exiv2 cannot make or write never costs the file: it goes out without.
    }
    return encoded;
}
