/*
 * Re-encodes an 8-bit FreeImage bitmap as a BMP whose colour table stops at the highest index any
 * pixel uses. EncodeExactPaletteBmp first has EncodeWithFreeImage write the full BMP with its
 * 256-entry table, and checks that the headers sit where that layout puts them. It then builds a
 * new file: header fields from the bitmap's info header, the compression copied from FreeImage's
 * output, a table cut to CountUsedPaletteEntries, and FreeImage's pixel bytes copied unchanged
 * after it.
 */
#include "engine/exact_palette_bmp.h"

#include "engine/freeimage_encode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Layout of the BMP files FreeImage writes for 8-bit pictures: 14-byte file header,
// 40-byte info header, 256 palette entries of 4 bytes, then the pixels.
constexpr qsizetype kBmpFileHeaderSize = 14;
constexpr qsizetype kBmpInfoHeaderSize = 40;
constexpr qsizetype kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
// 14 + 40 + 1024 = 1078, the first pixel byte of FreeImage's file.
constexpr qsizetype kBmpFullPixelOffset = kBmpHeadersSize + 256 * 4;

// Starts at the most significant byte (at + 3) and shifts each lower one in; callers read only
// inside the first 1078 bytes, which the size check guarantees.
uint32_t ReadLittleEndian32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Writes the `size` low bytes of `value`, least significant first; higher bits are dropped for
// 2-byte fields.
void PutLittleEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::optional<QByteArray> EncodeExactPaletteBmp(FIBITMAP* image, int32_t saveFlags)
{
    if (!image || FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) != 8)
        return std::nullopt;
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    const BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(image);
    const std::optional<QByteArray> full = EncodeWithFreeImage(image, FIF_BMP, saveFlags);
    if (!palette || !info || !full)
        return std::nullopt;
    // Everything below relies on FreeImage's layout; anything else is refused rather
    // than cut at the wrong place.
    if (full->size() < kBmpFullPixelOffset || !full->startsWith("BM")
        || ReadLittleEndian32(*full, 10) != kBmpFullPixelOffset
        || ReadLittleEndian32(*full, kBmpFileHeaderSize) != kBmpInfoHeaderSize)
        return std::nullopt;

    // From 1 to 256 for an 8-bit picture, so the table is never empty.
    const int32_t used = CountUsedPaletteEntries(image);
    const uint64_t pixelBytes = static_cast<uint64_t>(full->size() - kBmpFullPixelOffset);
    // For example, used = 16 gives 54 + 64 = 118, which puts the pixels 960 bytes earlier than in
    // FreeImage's file.
    const uint64_t pixelOffset = kBmpHeadersSize + 4 * static_cast<uint64_t>(used);
    const uint64_t fileSize = pixelOffset + pixelBytes;
    // The BMP header keeps sizes in 32 bits.
    if (fileSize > std::numeric_limits<uint32_t>::max())
        return std::nullopt;

    QByteArray out;
    try {
        // Running out of memory gives no bytes instead of an exception.
        out = QByteArray(static_cast<qsizetype>(fileSize), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    out[0] = 'B';
    out[1] = 'M';
    PutLittleEndian(out, 2, static_cast<uint32_t>(fileSize), 4);
    PutLittleEndian(out, 10, static_cast<uint32_t>(pixelOffset), 4);

    const qsizetype h = kBmpFileHeaderSize;
    PutLittleEndian(out, h + 0, kBmpInfoHeaderSize, 4);
    PutLittleEndian(out, h + 4, static_cast<uint32_t>(info->biWidth), 4);
    PutLittleEndian(out, h + 8, static_cast<uint32_t>(info->biHeight), 4);
    PutLittleEndian(out, h + 12, info->biPlanes, 2);
    PutLittleEndian(out, h + 14, info->biBitCount, 2);
    // The compression FreeImage wrote the pixels with (RLE 8-bit when the flags asked).
    PutLittleEndian(out, h + 16, ReadLittleEndian32(*full, h + 16), 4);
    // The count of pixel bytes FreeImage wrote, so it stays right for RLE output as well as raw
    // rows.
    PutLittleEndian(out, h + 20, static_cast<uint32_t>(pixelBytes), 4);
    PutLittleEndian(out, h + 24, static_cast<uint32_t>(info->biXPelsPerMeter), 4);
    PutLittleEndian(out, h + 28, static_cast<uint32_t>(info->biYPelsPerMeter), 4);
    // Both the colours-used and colours-important fields hold the cut table's length.
    PutLittleEndian(out, h + 32, static_cast<uint32_t>(used), 4);
    PutLittleEndian(out, h + 36, static_cast<uint32_t>(used), 4);

    for (int32_t i = 0; i < used; ++i) {
        const qsizetype at = kBmpHeadersSize + 4 * i;
        out[at + 0] = static_cast<char>(palette[i].rgbBlue);
        out[at + 1] = static_cast<char>(palette[i].rgbGreen);
        out[at + 2] = static_cast<char>(palette[i].rgbRed);
        out[at + 3] = static_cast<char>(palette[i].rgbReserved);
    }
    // Row padding and any RLE codes are copied as they are, since only the table in front of them
    // changed length.
    std::memcpy(out.data() + pixelOffset, full->constData() + kBmpFullPixelOffset, pixelBytes);
    return out;
}

int32_t CountUsedPaletteEntries(FIBITMAP* image)
{
    if (!image || FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) != 8)
        return 0;
    const unsigned width = FreeImage_GetWidth(image);
    const unsigned height = FreeImage_GetHeight(image);
    int32_t highest = 0;
    // Scanning stops after the row that reaches 255, since no index can be higher.
    for (unsigned y = 0; y < height && highest < 255; ++y) {
        const BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            highest = std::max<int32_t>(highest, row[x]);
    }
    // A picture whose pixels use only indices 0 to 3 gives 4.
    return highest + 1;
}
