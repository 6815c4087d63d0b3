#include "engine/exif_orientation.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kTiffHeaderSize = 8;
constexpr std::size_t kEntryCountSize = 2;
constexpr std::size_t kEntrySize = 12;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

const char* const kOrientationKey = "Orientation";
const char* const kExifRawKey = "ExifRaw";

struct TagDeleter
{
    void operator()(FITAG* tag) const noexcept { FreeImage_DeleteTag(tag); }
};
using Tag = std::unique_ptr<FITAG, TagDeleter>;

// The TIFF part of an Exif block; every offset in it counts from its first byte.
class TiffBytes
{
public:
    TiffBytes(std::span<std::uint8_t> bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_bigEndian(bigEndian)
    { }

    // True when `size` bytes from `at` lie inside; written so that no sum can wrap.
    bool Holds(std::uint64_t at, std::uint64_t size) const
    {
        return at <= m_bytes.size() && size <= m_bytes.size() - at;
    }

    std::uint16_t Read16(std::size_t at) const
    {
        const unsigned first = m_bytes[at];
        const unsigned second = m_bytes[at + 1];
        return std::uint16_t(m_bigEndian ? first << 8 | second : second << 8 | first);
    }

    std::uint32_t Read32(std::size_t at) const
    {
        const std::uint32_t first = Read16(at);
        const std::uint32_t second = Read16(at + 2);
        return m_bigEndian ? first << 16 | second : second << 16 | first;
    }

    void Write16(std::size_t at, std::uint16_t value)
    {
        const auto high = std::uint8_t(value >> 8);
        const auto low = std::uint8_t(value & 0xFF);
        m_bytes[at] = m_bigEndian ? high : low;
        m_bytes[at + 1] = m_bigEndian ? low : high;
    }

private:
    std::span<std::uint8_t> m_bytes;
    bool m_bigEndian;
};

// A tag of the bitmap's own, or null; FreeImage keeps ownership.
FITAG* FindTag(FIBITMAP* image, FREE_IMAGE_MDMODEL model, const char* key)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(model, image, key, &tag))
        return nullptr;
    return tag;
}

void SetParsedOrientationUpright(FIBITMAP* image)
{
    FITAG* found = FindTag(image, FIMD_EXIF_MAIN, kOrientationKey);
    if (!found)
        return;
    // A clone keeps the tag's number and description; type and size are set anew, since a
    // damaged file may have given the tag another type.
    const Tag upright(FreeImage_CloneTag(found));
    const WORD value = kOrientationUpright;
    if (upright && FreeImage_SetTagType(upright.get(), FIDT_SHORT) && FreeImage_SetTagCount(upright.get(), 1)
        && FreeImage_SetTagLength(upright.get(), sizeof value)
        && FreeImage_SetTagValue(upright.get(), &value))
        FreeImage_SetMetadata(FIMD_EXIF_MAIN, image, kOrientationKey, upright.get());
}

void SetRawBlockOrientationUpright(FIBITMAP* image)
{
    FITAG* found = FindTag(image, FIMD_EXIF_RAW, kExifRawKey);
    if (!found)
        return;
    const auto* value = static_cast<const std::uint8_t*>(FreeImage_GetTagValue(found));
    const DWORD length = FreeImage_GetTagLength(found);
    if (!value || length == 0)
        return;
    std::vector<std::uint8_t> block;
    try {
        block.assign(value, value + length);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!SetExifBlockOrientation(block, kOrientationUpright))
        return;
    const Tag patched(FreeImage_CloneTag(found));
    if (patched && FreeImage_SetTagValue(patched.get(), block.data()))
        FreeImage_SetMetadata(FIMD_EXIF_RAW, image, kExifRawKey, patched.get());
}

} // namespace

bool SetExifBlockOrientation(std::span<std::uint8_t> block, std::uint16_t orientation)
{
    if (block.size() < sizeof kExifSignature + kTiffHeaderSize
        || !std::equal(std::begin(kExifSignature), std::end(kExifSignature), block.begin()))
        return false;
    const std::span<std::uint8_t> tiff = block.subspan(sizeof kExifSignature);
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return false;
    TiffBytes bytes(tiff, bigEndian);
    if (bytes.Read16(2) != kTiffMagic)
        return false;

    const std::uint32_t ifd0 = bytes.Read32(4);
    if (!bytes.Holds(ifd0, kEntryCountSize))
        return false;
    // The stated count is not trusted: only entries that lie wholly inside the block are read.
    const std::size_t first = std::size_t(ifd0) + kEntryCountSize;
    const std::size_t entries = std::min<std::size_t>(bytes.Read16(ifd0), (tiff.size() - first) / kEntrySize);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = first + i * kEntrySize;
        if (bytes.Read16(entry) != kOrientationTag)
            continue;
        // A tag appears once in an IFD; one of another type or count is left alone. A single
        // SHORT sits in the first two bytes of the 4-byte value field.
        if (bytes.Read16(entry + 2) != kTypeShort || bytes.Read32(entry + 4) != 1)
            return false;
        bytes.Write16(entry + 8, orientation);
        return true;
    }
    return false;
}

void MarkExifUpright(FIBITMAP* image)
{
    if (!image)
        return;
    SetParsedOrientationUpright(image);
    SetRawBlockOrientationUpright(image);
}
