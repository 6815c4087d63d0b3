#include "engine/carried_metadata_p.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

// clang-format off
// The Exif directories an output keeps (besides the maker-note directories Exiv2 parsed).
constexpr std::string_view kKeptExifGroups[] = {
    "Image",      // IFD0: the camera, dates, author, copyright
    "Photo",      // the Exif directory: exposure, lens, capture date
    "GPSInfo",
    "Iop",        // interoperability
    "MakerNote",  // where the maker note was and its byte order
};

// IFD0 fields that describe how the pixels of the file are stored; the encoder writes its own.
constexpr std::uint16_t kImageStructureTags[] = {
    0x00fe, 0x00ff,                 // NewSubfileType, SubfileType
    0x0100, 0x0101,                 // ImageWidth, ImageLength
    0x0102, 0x0103, 0x0106, 0x010a, // BitsPerSample, Compression, PhotometricInterpretation, FillOrder
    0x0111, 0x0115, 0x0116, 0x0117, // StripOffsets, SamplesPerPixel, RowsPerStrip, StripByteCounts
    0x011c, 0x013d, 0x0140,         // PlanarConfiguration, Predictor, ColorMap
    0x0142, 0x0143, 0x0144, 0x0145, // TileWidth, TileLength, TileOffsets, TileByteCounts
    0x014a, 0x0152, 0x0153,         // SubIFDs, ExtraSamples, SampleFormat
    0x0201, 0x0202,                 // JPEGInterchangeFormat, JPEGInterchangeFormatLength
    0x0211, 0x0212, 0x0213, 0x0214, // YCbCrCoefficients, YCbCrSubSampling, YCbCrPositioning, ReferenceBlackWhite
    0xc5d8, 0xc5d9, 0xc5e0, 0xc640, // Canon's CR2 raw fields and slices
};

// The DNG tags (IFD0, from DNGVersion up) describe the sensor data; these few describe the camera.
constexpr std::uint16_t kFirstRawFileTag = 0xc612;
constexpr std::uint16_t kLastRawFileTag = 0xcfff;
constexpr std::uint16_t kKeptDngTags[] = {
    0xc62f, // CameraSerialNumber
    0xc630, // LensInfo
    0xc68b, // OriginalRawFileName
};

// Exif group or tag names that hold pictures: an output's thumbnail would show the unconverted
// picture.
constexpr std::string_view kPictureNameParts[] = { "Thumbnail", "Preview" };

// The largest Exif values a JPEG's Exif segment takes, of tags Exiv2 knows and of the others.
constexpr std::int64_t kJpegNamedValueBytes = 20 << 10;
constexpr std::int64_t kJpegUnnamedValueBytes = 4 << 10;

// XMP keys (and key beginnings) that an output leaves out.
constexpr std::string_view kFalseXmpKeyStarts[] = {
    "Xmp.xmp.Thumbnails",                // embedded thumbnails
    "Xmp.crs.",                          // Camera Raw's development settings
    "Xmp.darktable.history",             // darktable's development history
    "Xmp.darktable.masks_history",
    "Xmp.darktable.auto_presets_applied",
    "Xmp.darktable.iop_order",
    "Xmp.tiff.ImageWidth",               // the raw file's picture structure
    "Xmp.tiff.ImageLength",
    "Xmp.tiff.BitsPerSample",
    "Xmp.tiff.Compression",
    "Xmp.tiff.PhotometricInterpretation",
    "Xmp.tiff.SamplesPerPixel",
    "Xmp.tiff.PlanarConfiguration",
    "Xmp.tiff.YCbCrSubSampling",
    "Xmp.tiff.YCbCrPositioning",
};
// clang-format on

template <typename Table, typename Value> bool Contains(const Table& table, const Value& value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

bool NamesAPicture(const std::string& name)
{
    return std::any_of(std::begin(kPictureNameParts), std::end(kPictureNameParts),
        [&name](std::string_view part) { return name.find(part) != std::string::npos; });
}

bool IsFalseImageField(const Exiv2::Exifdatum& datum)
{
    if (datum.groupName() != "Image")
        return false;
    const std::uint16_t tag = datum.tag();
    if (Contains(kImageStructureTags, tag))
        return true;
    return tag >= kFirstRawFileTag && tag <= kLastRawFileTag && !Contains(kKeptDngTags, tag);
}

// "Xmp.dc.subject[2]" and "Xmp.iptcExt.LocationShown[1]/Iptc4xmpExt:City" belong to the
// top-level properties "Xmp.dc.subject" and "Xmp.iptcExt.LocationShown".
std::string TopLevelProperty(const std::string& key)
{
    const std::size_t schemaEnd = key.find('.', 4);
    if (schemaEnd == std::string::npos)
        return key;
    const std::size_t end = key.find_first_of("[/", schemaEnd + 1);
    return end == std::string::npos ? key : key.substr(0, end);
}

} // namespace

void LeaveOutFalseExif(Exiv2::ExifData& exif)
{
    bool parsedMakerNote = false;
    for (const Exiv2::Exifdatum& datum : exif) {
        if (Exiv2::ExifTags::isMakerGroup(datum.groupName())) {
            parsedMakerNote = true;
            break;
        }
    }
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        const bool kept
            = Contains(kKeptExifGroups, std::string_view(group)) || Exiv2::ExifTags::isMakerGroup(group);
        // Without a parsed maker note only the raw bytes are left, whose inner offsets count
        // from where they stood in the input.
        const bool unsafeMakerNote
            = !parsedMakerNote && (group == "MakerNote" || it->key() == "Exif.Photo.MakerNote");
        const bool leaveOut = !kept || unsafeMakerNote || IsFalseImageField(*it) || NamesAPicture(group)
            || NamesAPicture(it->tagName()) || std::int64_t(it->size()) > kMaxMetadataValueBytes;
        it = leaveOut ? exif.erase(it) : std::next(it);
    }
}

void LeaveOutFalseXmp(Exiv2::XmpData& xmp)
{
    for (auto it = xmp.begin(); it != xmp.end();) {
        const std::string key = it->key();
        const bool leaveOut = std::any_of(std::begin(kFalseXmpKeyStarts), std::end(kFalseXmpKeyStarts),
            [&key](std::string_view start) { return key.compare(0, start.size(), start) == 0; });
        it = leaveOut ? xmp.erase(it) : std::next(it);
    }
}

void LeaveOutWhatJpegCannotHold(Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();) {
        const auto size = std::int64_t(it->size());
        const bool leaveOut = size > kJpegNamedValueBytes
            || (size > kJpegUnnamedValueBytes && it->tagName().compare(0, 2, "0x") == 0);
        it = leaveOut ? exif.erase(it) : std::next(it);
    }
}

void LeaveOutLargeIptc(Exiv2::IptcData& iptc)
{
    for (auto it = iptc.begin(); it != iptc.end();)
        it = std::int64_t(it->size()) > kMaxMetadataValueBytes ? iptc.erase(it) : std::next(it);
}

void MergeXmpOver(Exiv2::XmpData& base, const Exiv2::XmpData& over)
{
    std::set<std::string> replaced;
    for (const Exiv2::Xmpdatum& datum : over)
        replaced.insert(TopLevelProperty(datum.key()));
    for (auto it = base.begin(); it != base.end();)
        it = replaced.count(TopLevelProperty(it->key())) != 0 ? base.erase(it) : std::next(it);
    for (const Exiv2::Xmpdatum& datum : over)
        base.add(datum);
}
