#include "engine/exif_orientation.h"

#include "engine/bitmap.h"
#include "engine/image_loading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Canon EOS 30D, a landscape shot with IFD0 Orientation 1; from the package rawtran-doc.
const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

using Block = std::vector<std::uint8_t>;

constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kOrientation = 0x0112;

struct Entry
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value; // a single SHORT goes in the first two bytes of the field
};

const Entry kWidth = {0x0100, kTypeShort, 1, 640};
const Entry kHeight = {0x0101, kTypeShort, 1, 480};
const Entry kMake = {0x010F, kTypeAscii, 6, 0x60}; // the text lies outside IFD0; never read

class Writer
{
public:
    explicit Writer(bool bigEndian)
        : m_bigEndian(bigEndian)
    { }
    void Put16(unsigned value)
    {
        const auto high = std::uint8_t(value >> 8);
        const auto low = std::uint8_t(value & 0xFF);
        bytes.push_back(m_bigEndian ? high : low);
        bytes.push_back(m_bigEndian ? low : high);
    }
    void Put32(std::uint32_t value)
    {
        Put16(m_bigEndian ? value >> 16 : value & 0xFFFF);
        Put16(m_bigEndian ? value & 0xFFFF : value >> 16);
    }
    Block bytes;

private:
    bool m_bigEndian;
};

// An Exif block as FreeImage keeps it: "Exif\0\0", a TIFF header with IFD0 right after it, the
// entries, and no next IFD. IFD0's entry count says `statedCount` when given.
Block ExifBlock(bool bigEndian, const std::vector<Entry>& entries, std::optional<unsigned> statedCount = {})
{
    Writer out(bigEndian);
    out.bytes = {'E', 'x', 'i', 'f', 0, 0};
    out.bytes.push_back(bigEndian ? 'M' : 'I');
    out.bytes.push_back(bigEndian ? 'M' : 'I');
    out.Put16(42);
    out.Put32(8);
    out.Put16(statedCount.value_or(unsigned(entries.size())));
    for (const Entry& entry : entries) {
        out.Put16(entry.tag);
        out.Put16(entry.type);
        out.Put32(entry.count);
        if (entry.type == kTypeShort && entry.count == 1) {
            out.Put16(entry.value);
            out.Put16(0);
        } else {
            out.Put32(entry.value);
        }
    }
    out.Put32(0);
    return out.bytes;
}

Entry OrientationEntry(unsigned value)
{
    return {kOrientation, kTypeShort, 1, value};
}

// `entries` with the Orientation at `index` replaced by 1.
std::vector<Entry> Upright(std::vector<Entry> entries, std::size_t index)
{
    entries[index].value = 1;
    return entries;
}

// The bytes of a JPEG of width x height pixels, left half red, right half blue, with `exif` as
// its APP1 segment when that is not empty.
QByteArray StripedJpeg(int width, int height, const Block& exif = {})
{
    const QByteArray jpeg = MakeJpeg(width, height);
    if (exif.empty())
        return jpeg;
    const qsizetype length = qsizetype(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += QByteArray(reinterpret_cast<const char*>(exif.data()), qsizetype(exif.size()));
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The raw Exif block that the JPEG and WebP writers copy, when there is one.
std::optional<Block> RawBlock(FIBITMAP* image)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", &tag) || !tag)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(FreeImage_GetTagValue(tag));
    return Block(bytes, bytes + FreeImage_GetTagLength(tag));
}

// The Orientation that FreeImage's own Exif reader finds in `block`, wrapped into a JPEG.
std::optional<unsigned> OrientationReadFrom(const Block& block)
{
    QByteArray jpeg = StripedJpeg(2, 2, block);
    const MemoryStream memory(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(jpeg.data()), DWORD(jpeg.size())));
    const Bitmap image(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), FIF_LOAD_NOPIXELS));
    return image ? ExifOrientation(image.get()) : std::nullopt;
}

void SetTag(FIBITMAP* image, FREE_IMAGE_MDMODEL model, const char* key, WORD id, FREE_IMAGE_MDTYPE type,
    DWORD count, const void* value, DWORD length)
{
    FITAG* tag = FreeImage_CreateTag();
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagID(tag, id);
    FreeImage_SetTagType(tag, type);
    FreeImage_SetTagCount(tag, count);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagValue(tag, value);
    FreeImage_SetMetadata(model, image, key, tag);
    FreeImage_DeleteTag(tag);
}

struct Size
{
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

Size SizeOf(const Bitmap& image)
{
    return image ? Size{FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get())} : Size{};
}

} // namespace

TEST(SetExifBlockOrientation, PatchesOnlyASingleShortInIfd0)
{
    struct Case
    {
        const char* label;
        bool bigEndian;
        std::vector<Entry> entries;
        std::optional<unsigned> statedCount;
        std::optional<std::size_t> patched; // the entry that becomes 1; none: the block stays as it was
    };
    // clang-format off
    const Case cases[] = {
        // label                                         MM     IFD0 entries                                            stated  patched
        { "II, Orientation alone",                       false, { OrientationEntry(6) },                                {},     0 },
        { "MM, Orientation alone",                       true,  { OrientationEntry(8) },                                {},     0 },
        { "II, Orientation after three entries",         false, { kWidth, kHeight, kMake, OrientationEntry(3) },        {},     3 },
        { "MM, Orientation after three entries",         true,  { kWidth, kHeight, kMake, OrientationEntry(5) },        {},     3 },
        { "no Orientation",                              false, { kWidth, kHeight, kMake },                             {},     {} },
        { "Orientation as a LONG",                       true,  { kWidth, { kOrientation, kTypeLong, 1, 6 } },          {},     {} },
        { "Orientation of two SHORTs",                   false, { { kOrientation, kTypeShort, 2, 6 } },                 {},     {} },
        { "count beyond the block, Orientation inside",  false, { kWidth, OrientationEntry(6) },                        65535,  1 },
        { "count beyond the block, no Orientation",      true,  { kWidth, kHeight },                                    65535,  {} },
        { "Orientation past the stated count",           false, { kWidth, OrientationEntry(6) },                        1,      {} },
        { "no entries",                                  false, {},                                                     {},     {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Block block = ExifBlock(c.bigEndian, c.entries, c.statedCount);
        const Block expected
            = c.patched ? ExifBlock(c.bigEndian, Upright(c.entries, *c.patched), c.statedCount) : block;
        EXPECT_EQ(SetExifBlockOrientation(block, kOrientationUpright), c.patched.has_value());
        EXPECT_EQ(block, expected);
    }
}

TEST(SetExifBlockOrientation, MalformedHeadersLeaveTheBlockAlone)
{
    struct Case
    {
        const char* label;
        void (*damage)(Block&);
    };
    // The block: "Exif\0\0" at 0, the TIFF header at 6 (its IFD0 offset at 10), IFD0 at 14.
    // clang-format off
    const Case cases[] = {
        { "a bare TIFF, no Exif signature",     [](Block& b) { b.erase(b.begin(), b.begin() + 6); } },
        { "signature misspelt",                 [](Block& b) { b[5] = 'x'; } },
        { "byte order IM",                      [](Block& b) { b[7] = 'M'; } },
        { "TIFF magic 43",                      [](Block& b) { b[8] = 43; } },
        { "IFD0 just past the end",             [](Block& b) { b[10] = std::uint8_t(b.size() - 6); } },
        { "IFD0 one byte before the end",       [](Block& b) { b[10] = std::uint8_t(b.size() - 7); } },
        { "IFD0 at 0xFFFFFFFF",                 [](Block& b) { std::fill(b.begin() + 10, b.begin() + 14, 0xFF); } },
        { "IFD0 at 0xFFFFFFFE, a wrapping sum", [](Block& b) { std::fill(b.begin() + 10, b.begin() + 14, 0xFF); b[10] = 0xFE; } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Block block = ExifBlock(false, {kWidth, OrientationEntry(6)});
        c.damage(block);
        const Block damaged = block;
        EXPECT_FALSE(SetExifBlockOrientation(block, kOrientationUpright));
        EXPECT_EQ(block, damaged);
    }
}

TEST(SetExifBlockOrientation, EveryTruncationIsReadInsideTheBlock)
{
    for (const bool bigEndian : {false, true}) {
        const std::vector<Entry> entries = {kWidth, kHeight, OrientationEntry(6), kMake};
        const Block whole = ExifBlock(bigEndian, entries);
        const Block upright = ExifBlock(bigEndian, Upright(entries, 2));
        // "Exif\0\0", the TIFF header, the entry count, then the third entry.
        const std::size_t orientationEnd = 6 + 8 + 2 + 3 * 12;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "MM" : "II") << ", cut to " << size << " bytes");
            // A vector of exactly the cut size, so that a read past it is a fault the
            // address sanitizer reports.
            Block block(whole.begin(), whole.begin() + std::ptrdiff_t(size));
            const bool patched = SetExifBlockOrientation(block, kOrientationUpright);
            EXPECT_EQ(patched, size >= orientationEnd);
            const Block& source = patched ? upright : whole;
            EXPECT_EQ(block, Block(source.begin(), source.begin() + std::ptrdiff_t(size)));
        }
    }
}

TEST(MarkExifUpright, SetsTheParsedTagAndTheRawBlock)
{
    const Block valid = ExifBlock(true, {kWidth, OrientationEntry(6)});
    const Block validUpright = ExifBlock(true, {kWidth, OrientationEntry(1)});
    const Block truncated(valid.begin(), valid.end() - 8);
    struct Case
    {
        const char* label;
        bool parsed; // the bitmap has an Orientation among its parsed tags
        std::optional<Block> raw;
        std::optional<unsigned> expectedParsed;
        std::optional<Block> expectedRaw;
    };
    // clang-format off
    const Case cases[] = {
        // label                              parsed  raw block   parsed after  raw block after
        { "both",                             true,   valid,      1,            validUpright },
        { "a raw block cut short",            true,   truncated,  1,            truncated },
        { "only the parsed tag",              true,   {},         1,            {} },
        { "only the raw block",               false,  valid,      {},           validUpright },
        { "no metadata",                      false,  {},         {},           {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Bitmap image(FreeImage_Allocate(2, 2, 24));
        if (c.parsed) {
            const WORD six = 6;
            SetTag(image.get(), FIMD_EXIF_MAIN, "Orientation", kOrientation, FIDT_SHORT, 1, &six, 2);
        }
        if (c.raw) {
            SetTag(image.get(), FIMD_EXIF_RAW, "ExifRaw", 0, FIDT_BYTE, DWORD(c.raw->size()), c.raw->data(),
                DWORD(c.raw->size()));
        }
        MarkExifUpright(image.get());
        EXPECT_EQ(ExifOrientation(image.get()), c.expectedParsed);
        EXPECT_EQ(RawBlock(image.get()), c.expectedRaw);
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, image.get()), c.parsed ? 1u : 0u);
    }
    MarkExifUpright(nullptr);
}

class LoadedUpright : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(kCanonRaw)) << "the package rawtran-doc provides the Canon raw file";
    }
    TempFolder folder;
};

TEST_F(LoadedUpright, TurnedPictureSaysOrientationOne)
{
    // A portrait stand-in for the landscape Canon file: its IFD0 Orientation (entry 8, at byte
    // 102) set to 6. LibRaw takes the camera's flip from it and writes it into the Exif of the
    // embedded preview.
    QByteArray portrait = ReadFileBytes(kCanonRaw);
    ASSERT_EQ(portrait.mid(102, 10), QByteArray("\x12\x01\x03\0\x01\0\0\0\x01\0", 10));
    portrait[110] = 6;
    const QString portraitRaw = folder.write(QStringLiteral("portrait.cr2"), portrait);
    const QString jpegII = folder.write(QStringLiteral("ii.cr2"),
        StripedJpeg(32, 16, ExifBlock(false, {kWidth, kHeight, OrientationEntry(6)})));
    const QString jpegMM
        = folder.write(QStringLiteral("mm.cr2"), StripedJpeg(32, 16, ExifBlock(true, {OrientationEntry(8)})));

    struct Case
    {
        const char* label;
        QString path;
        int rawLoadAs;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                      file         RAW Load As  upright size
        { "JPEG fallback, II, Orientation 6",         jpegII,      0,           { 16, 32 } },
        { "JPEG fallback, MM, Orientation 8",         jpegMM,      0,           { 16, 32 } },
        { "Canon raw, embedded preview",              portraitRaw, 0,           { 1152, 1728 } },
        { "Canon raw, LibRaw at half size",           portraitRaw, 4,           { 1174, 1761 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputSettings input;
        input.rawLoadAs = c.rawLoadAs;
        const Bitmap image = LoadInputImage(c.path, input);
        ASSERT_EQ(SizeOf(image), c.expected);
        EXPECT_EQ(ExifOrientation(image.get()), 1u);
        const std::optional<Block> raw = RawBlock(image.get());
        ASSERT_TRUE(raw);
        EXPECT_EQ(OrientationReadFrom(*raw), 1u);
    }
}
