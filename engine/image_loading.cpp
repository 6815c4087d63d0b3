#include "engine/image_loading.h"

#include "engine/camera_raw.h"
#include "engine/exif_orientation.h"
#include "engine/jpeg_frame_size.h"
#include "engine/library_choice.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr size_t kReadBufferSize = 256 * 1024;

struct FileCloser
{
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

unsigned DLL_CALLCONV ReadUnlocked(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(fread_unlocked(buffer, size, count, static_cast<FILE*>(handle)));
}

unsigned DLL_CALLCONV WriteNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV SeekFile(fi_handle handle, long offset, int origin)
{
    return fseeko(static_cast<FILE*>(handle), off_t(offset), origin);
}

long DLL_CALLCONV TellFile(fi_handle handle)
{
    return long(ftello(static_cast<FILE*>(handle)));
}

// Reading through a FILE of our own with unlocked stdio calls; nothing is written.
FreeImageIO UnlockedFileIO()
{
    FreeImageIO io{};
    io.read_proc = ReadUnlocked;
    io.write_proc = WriteNothing;
    io.seek_proc = SeekFile;
    io.tell_proc = TellFile;
    return io;
}

// clang-format off
constexpr LibraryChoice<int> kRawLoadFlags[] = {
    // RAW Load As   FreeImage camera-raw flags
    { 0,             RAW_PREVIEW },  // Auto: the embedded preview, else a 24-bit picture
    { 1,             RAW_DEFAULT },  // RGB 8-bit: reached only when the bare-pixel read gives nothing
    { 2,             RAW_DEFAULT },  // RGB 16-bit: the same
    { 3,             RAW_DISPLAY },  // RGB 24-bit
    { 4,             RAW_HALFSIZE }, // RGB 48-bit (HS)
    { 5,             RAW_DEFAULT },  // RGB 48-bit
};
// clang-format on

struct BarePixelLayout
{
    int mode;
    unsigned bitsPerPixel;
    unsigned redMask;
    unsigned greenMask;
    unsigned blueMask;
};

// clang-format off
constexpr BarePixelLayout kBarePixelLayouts[] = {
    // mode  bits  red mask  green mask  blue mask
    { 1,     8,    0xFF0000, 0xFF00,     0xFF },    // FreeImage ignores the masks of 8-bit images
    { 2,     16,   0xF800,   0x07E0,     0x001F },
};
// clang-format on

constexpr int kJpegFallbackFlags = JPEG_ACCURATE | JPEG_EXIFROTATE;

// Named pipes and devices would block the open or never end; inputs are plain files.
bool IsRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

const BarePixelLayout* FindLayout(int mode)
{
    for (const BarePixelLayout& layout : kBarePixelLayouts) {
        if (layout.mode == mode)
            return &layout;
    }
    return nullptr;
}

} // namespace

int RawLoadFlags(const InputSettings& input)
{
    return LibraryValueOf(kRawLoadFlags, input.rawLoadAs, int(RAW_DEFAULT));
}

namespace {

Bitmap ReadBarePixelsNoting(const QString& path, int mode, const InputSettings& input, SizeRefusal& tooLarge)
{
    const BarePixelLayout* layout = FindLayout(mode);
    if (!layout || !IsRegularFile(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    const std::int64_t header = input.rawHeaderSize;
    if (header < 0)
        return {};
    const std::int64_t size = std::int64_t(file.size()) - header;
    if (size <= 0)
        return {};

    const std::int64_t bytesPerPixel = layout->bitsPerPixel / 8;
    std::int64_t width = input.rawImageWidth;
    std::int64_t height = input.rawImageHeight;
    if (width == 0 || height == 0) {
        width = std::llround(std::sqrt(double(size) / double(bytesPerPixel)));
        height = width;
    }
    if (width <= 0 || height <= 0)
        return {};
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixelArea) {
        tooLarge = {ClaimedSize(width, height), false};
        return {};
    }

    // Both factors are bounded by the pixel limit, so these products stay far inside 64 bits
    // and the row length inside the int that FreeImage takes.
    const std::int64_t rowLength = width * bytesPerPixel;
    const std::int64_t pictureBytes = rowLength * height;
    if (pictureBytes > std::max(size * kBarePaddingFactor, kBarePaddingAllowance)) {
        tooLarge = {ClaimedSize(width, height), true};
        return {};
    }

    // Zero-filled, so whatever the file does not cover is black (palette index 0 at 8 bits).
    std::vector<BYTE> pixels;
    try {
        pixels.assign(std::size_t(pictureBytes), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!file.seek(header))
        return {};
    const std::int64_t wanted = std::min(size, pictureBytes);
    if (file.read(reinterpret_cast<char*>(pixels.data()), wanted) < 0)
        return {};

    return Bitmap(FreeImage_ConvertFromRawBits(pixels.data(), int(width), int(height), int(rowLength),
        layout->bitsPerPixel, layout->redMask, layout->greenMask, layout->blueMask, TRUE));
}

Bitmap LoadWithPixelLimitNoting(
    FREE_IMAGE_FORMAT format, const QString& path, int flags, std::uint64_t maxPixels, SizeRefusal& tooLarge)
{
    if (!IsRegularFile(path))
        return {};
    if (format == FIF_RAW) {
        CameraRawLoad raw = LoadCameraRaw(path, flags, maxPixels);
        if (!raw.refusal.claimedSize.isEmpty())
            tooLarge = raw.refusal;
        return std::move(raw.image);
    }
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return {};
    // The camera-raw decoder reads its bit stream a byte at a time: a large buffer and
    // unlocked reads keep that from costing a locked library call per byte.
    std::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferSize);
    FreeImageIO io = UnlockedFileIO();
    // A few hundred bytes can claim a picture of hundreds of megapixels, which the decoders
    // would allocate and fill for seconds; the header alone tells the claimed size at no cost.
    const auto fileBytes = std::uint64_t(QFileInfo(path).size());
    // FreeImage's header-only load of a progressive JPEG already takes memory for the size it
    // claims: the frame header is read first, by hand.
    if (format == FIF_JPEG) {
        const std::optional<JpegFrameSize> frame = ReadJpegFrameSize(file.get());
        if (frame && !ClaimIsPlausible(frame->width, frame->height, fileBytes, maxPixels, &tooLarge))
            return {};
        if (std::fseek(file.get(), 0, SEEK_SET) != 0)
            return {};
    }
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const Bitmap header(FreeImage_LoadFromHandle(format, &io, file.get(), flags | FIF_LOAD_NOPIXELS));
        if (!header)
            return {};
        const unsigned width = FreeImage_GetWidth(header.get());
        const unsigned height = FreeImage_GetHeight(header.get());
        if (!ClaimIsPlausible(width, height, fileBytes, maxPixels, &tooLarge))
            return {};
        if (std::fseek(file.get(), 0, SEEK_SET) != 0)
            return {};
    }
    return Bitmap(FreeImage_LoadFromHandle(format, &io, file.get(), flags));
}

} // namespace

Bitmap ReadBarePixels(const QString& path, int mode, const InputSettings& input)
{
    SizeRefusal tooLarge;
    return ReadBarePixelsNoting(path, mode, input, tooLarge);
}

Bitmap LoadWithPixelLimit(FREE_IMAGE_FORMAT format, const QString& path, int flags, std::uint64_t maxPixels)
{
    SizeRefusal tooLarge;
    return LoadWithPixelLimitNoting(format, path, flags, maxPixels, tooLarge);
}

LoadedInput LoadInputFile(const QString& path, const InputSettings& input)
{
    LoadedInput loaded;
    if (!IsRegularFile(path))
        return loaded;
    SizeRefusal& tooLarge = loaded.refusal;
    if (input.rawLoadAs == 1 || input.rawLoadAs == 2) {
        loaded.image = ReadBarePixelsNoting(path, input.rawLoadAs, input, tooLarge);
        if (loaded.image)
            return loaded;
    }
    Bitmap image = LoadWithPixelLimitNoting(FIF_RAW, path, RawLoadFlags(input), kMaxPixelArea, tooLarge);
    if (!image)
        image = LoadWithPixelLimitNoting(FIF_JPEG, path, kJpegFallbackFlags, kMaxPixelArea, tooLarge);
    if (image) {
        // Both decoders hand over the picture already turned: LibRaw applies the camera's flip,
        // FreeImage reads a raw file's embedded preview with JPEG_EXIFROTATE, as the fallback
        // reads a JPEG. The Exif that goes on to the output must not ask viewers to turn it again.
        MarkExifUpright(image.get());
        loaded.image = std::move(image);
        return loaded;
    }
    loaded.image = ReadBarePixelsNoting(path, 2, input, tooLarge);
    return loaded;
}

Bitmap LoadInputImage(const QString& path, const InputSettings& input)
{
    return LoadInputFile(path, input).image;
}

// LibRaw calls localtime() while it builds TIFF headers, from whichever thread decodes,
// and the C library's localtime() hands every thread one shared buffer. This definition
// takes its place for the whole process and gives each thread a buffer of its own, so
// that several files can be decoded at once.
extern "C" struct tm* localtime(const time_t* time)
{
    thread_local struct tm result;
    return localtime_r(time, &result);
}
