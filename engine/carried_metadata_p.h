#pragma once

// The metadata code's own view of CarriedMetadata: the Exiv2 containers and the rules of
// what an output leaves out. Included by the engine's metadata files only.

#include "engine/carried_metadata.h"

#include <QByteArray>
#include <exiv2/exiv2.hpp>
#include <optional>

struct CarriedMetadata::Data
{
    bool fromInput = false; // Exiv2 read the input itself
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian; // of the input's Exif
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    // The input's XMP with its sidecars' merged over it; only the sidecars' when the input
    // could not be read.
    Exiv2::XmpData xmp;
};

// Sends Exiv2's warnings and errors where the program sends the other libraries' diagnostics
// (library_messages.h). Called once, by PrepareMetadataLibrary.
void RouteExiv2Messages();

// Leaves out of `exif` what no output may carry: every directory but the main image's, the
// Exif, GPS and interoperability directories and maker notes Exiv2 understands (so thumbnails
// and the raw file's other pictures go); the image-structure fields of IFD0 (sizes, strips,
// compression: the encoder writes its own); the raw file's private data (Canon's CR2 slices,
// the DNG tags but the camera's serial number, lens and original file name); thumbnails and
// previews of maker notes; a maker note that Exiv2 cannot rewrite (its offsets would point
// astray in the new file); and every value over kMaxMetadataValueBytes.
void LeaveOutFalseExif(Exiv2::ExifData& exif);

// Leaves out of `xmp` the embedded thumbnails, the image-structure fields of the tiff schema
// and the development settings of raw developers (Camera Raw's crs schema, darktable's
// history), which would be applied a second time to the developed picture.
void LeaveOutFalseXmp(Exiv2::XmpData& xmp);

// The most bytes of Exif (its TIFF data) one JPEG segment holds after its length and "Exif\0\0".
inline constexpr std::int64_t kMaxExifSegmentBytes = 0xFFFF - 2 - 6;

// Leaves out of `exif` the values that would not let it fit the 64 KiB Exif segment of a JPEG:
// those over 20 KiB, and those of tags Exiv2 has no name for over 4 KiB (Exiv2 itself would
// drop them after a first encoding that does not fit, at the cost of encoding twice).
void LeaveOutWhatJpegCannotHold(Exiv2::ExifData& exif);

// `jpeg`, as the encoder wrote it, with an Exif segment of `exif` after its JFIF segment; none
// when the JPEG holds an Exif segment already, the Exif does not fit one segment or cannot be
// encoded.
std::optional<QByteArray> WithExifSegment(
    const QByteArray& jpeg, const Exiv2::ExifData& exif, Exiv2::ByteOrder byteOrder) noexcept;

// Leaves out every IPTC value over kMaxMetadataValueBytes.
void LeaveOutLargeIptc(Exiv2::IptcData& iptc);

// Merges `over` into `base`: every top-level property that `over` has (with all its array
// items and fields) replaces the one of `base`; the others stay.
void MergeXmpOver(Exiv2::XmpData& base, const Exiv2::XmpData& over);
