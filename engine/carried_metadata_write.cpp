#include "engine/carried_metadata_p.h"

#include "core/format_registry.h"
#include "core/product.h"

#include <cstring>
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

// True when `xmp` has something and makes a packet of at most `limit` bytes.
bool XmpWithinLimit(const Exiv2::XmpData& xmp, std::int64_t limit)
{
    std::string packet;
    return !xmp.empty() && Exiv2::XmpParser::encode(packet, xmp) == 0 && std::int64_t(packet.size()) <= limit;
}

// True when `exif`, as Exiv2 encodes it for a JPEG or PNG, fits one JPEG segment.
bool FitsOneExifSegment(const Exiv2::ExifData& exif, Exiv2::ByteOrder byteOrder)
{
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, byteOrder, exif);
    return std::int64_t(blob.size()) <= kMaxExifSegmentBytes;
}

// Writes the metadata into `encoded`; false, with `encoded` as it was, when Exiv2 refuses.
bool WriteIntoOrThrow(QByteArray& encoded, CarriedMetadata::Data& data, bool withinLimit, bool withExif)
{
    // Exiv2 may change a file that has room for the metadata where it lies: the bytes are this
    // call's own first, never those of a copy that shares them.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(encoded.data()), long(encoded.size()));
    if (!image.get())
        return false;
    image->clearMetadata();
    if (withExif)
        image->exifData() = std::move(data.exif);
    // WebP has no place for IPTC, and Exiv2 refuses to set it there.
    if (image->supportsMetadata(Exiv2::mdIptc))
        image->setIptcData(data.iptc);
    // Exiv2 encodes the XMP again itself: Photoshop files take no packet made beforehand.
    if (withinLimit)
        image->setXmpData(data.xmp);
    image->writeMetadata();

    // Exiv2 has written the whole file anew in memory of its own: the encoded bytes are read
    // no more, and the written ones take their place in memory that is in use already (a
    // picture's worth of fresh pages fewer).
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0)
        return false;
    const long size = long(io.size());
    const Exiv2::byte* written = io.mmap();
    if (!written || size < 0) {
        io.close();
        return false;
    }
    if (reinterpret_cast<const char*>(written) != encoded.constData()) {
        encoded.resize(qsizetype(size));
        std::memcpy(encoded.data(), written, std::size_t(size));
    }
    io.munmap();
    io.close();
    return true;
}

// Takes the Exif of `data` when `withExif` is set; the XMP goes in when it is `withinLimit`.
bool WriteInto(QByteArray& encoded, CarriedMetadata::Data& data, bool withinLimit, bool withExif)
{
    try {
        return WriteIntoOrThrow(encoded, data, withinLimit, withExif);
    } catch (...) {
        return false;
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

QByteArray WriteCarriedMetadata(
    QByteArray encoded, CarriedMetadata metadata, const MetadataTarget& target)
{
    const OutputFormatRow* row = FindOutputFormatRow(target.extension);
    if (!row || row->metadata != OutputMetadata::Carried || !metadata.hasAnything())
        return encoded;
    PrepareMetadataLibrary();
    try {
        CarriedMetadata::Data data = MetadataToWrite(encoded, std::move(*metadata.data()));
        MendForOutput(data, target);
        const bool jpeg = target.extension == u"jpg";
        // Exiv2 reads a PNG's Exif back only when it is no larger than a JPEG's.
        const bool oneSegment = jpeg || target.extension == u"png";
        if (oneSegment)
            LeaveOutWhatJpegCannotHold(data.exif);
        // A camera file's Exif alone (no XMP, no IPTC) takes one encoding and no parse of the JPEG.
        if (jpeg && data.fromInput && data.iptc.empty() && data.xmp.empty()) {
            if (std::optional<QByteArray> bytes = WithExifSegment(encoded, data.exif, data.byteOrder))
                return *std::move(bytes);
        }
        if (oneSegment && !FitsOneExifSegment(data.exif, data.byteOrder))
            data.exif.clear();
        const bool xmp = XmpWithinLimit(data.xmp, jpeg ? kJpegXmpBytes : kMaxXmpBytes);
        if (WriteInto(encoded, data, xmp, true))
            return encoded;
        // Exif that Exiv2 cannot fit (a JPEG segment holds 64 KiB) is left out; the rest goes in.
        if (WriteInto(encoded, data, xmp, false))
            return encoded;
    } catch (...) {
        // Metadata that Exiv2 cannot make or write never costs the file: it goes out without.
    }
    return encoded;
}
