#pragma once

#include <QString>
#include <cstdint>

// The most pixels a file may claim. The largest pictures that cameras write themselves are a
// little under it (Panasonic's 187-megapixel high-resolution raws, 200-megapixel phone sensors);
// at 24 bits such a picture takes 600 MB, so a conversion of it stays within 1 GB.
inline constexpr std::uint64_t kMaxPixelArea = 200'000'000;

// The most pixels a file may claim for each of its bytes. The densest pictures the decoders
// read are flat grey JPEGs with optimised Huffman tables: 256 pixels a byte (one block of 64
// pixels in two bits), at most 512 in theory; a camera's compressed raw data holds a few pixels
// a byte. A file that claims more, a JPEG header of a few hundred bytes that asks for hundreds
// of megapixels, is refused before anything is decoded. Arithmetic-coded JPEGs of a flat
// colour can go beyond this; no camera writes them.
inline constexpr std::uint64_t kMaxPixelsPerByte = 2048;

// "width x height" of a size a file claims.
inline QString ClaimedSize(std::uint64_t width, std::uint64_t height)
{
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

// Why a file was refused for the size it claims.
struct SizeRefusal
{
    QString claimedSize; // "65500 x 24065"; empty while nothing was refused
    bool beyondBytes = false; // within the pixel limit, but more than the file's bytes can hold
};

// True when a file of `fileBytes` bytes may hold a picture of width x height pixels: no more
// than `maxPixels`, and no more than kMaxPixelsPerByte for each byte of the file. Otherwise
// `refusal`, when given, tells the size and the rule that refused it.
inline bool ClaimIsPlausible(std::uint64_t width, std::uint64_t height, std::uint64_t fileBytes,
    std::uint64_t maxPixels = kMaxPixelArea, SizeRefusal* refusal = nullptr)
{
    const std::uint64_t area = width * height; // both come from 32-bit fields
    const bool overLimit = area > maxPixels;
    const bool beyondBytes = (area + kMaxPixelsPerByte - 1) / kMaxPixelsPerByte > fileBytes;
    if (!overLimit && !beyondBytes)
        return true;
    if (refusal)
        *refusal = {ClaimedSize(width, height), !overLimit};
    return false;
}
