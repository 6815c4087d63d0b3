/*
 * Turns a decoded FreeImage picture into an output file's bytes and writes them to disk so that a
 * half-written file never sits at the target path. EncodeOutputImage sends each picture to DevIL,
 * the JPEG XR writer, the trimmed-palette BMP builder or FreeImage's in-memory encoder, and copies
 * metadata onto the picture only on that last path. WriteFileAtomically creates a temporary file
 * beside the target, writes every byte and renames it over the target. Temporary names come from
 * MakeTempName, whose last five letters follow one counter shared by all threads, starting at a
 * random point, so calls made in the same second differ.
 */
#include "engine/save.h"

#include "engine/devil_save.h"
#include "engine/jxr_writer.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <random>
#include <unistd.h>

namespace {

// Layout of the BMP files FreeImage writes for 8-bit pictures: 14-byte file header,
// 40-byte info header, 256 palette entries of 4 bytes, then the pixels.
constexpr qsizetype kBmpFileHeaderSize = 14;
constexpr qsizetype kBmpInfoHeaderSize = 40;
constexpr qsizetype kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
// 14 + 40 + 1024 = 1078, the pixel offset FreeImage's full-palette 8-bit BMP must carry.
constexpr qsizetype kBmpFullPixelOffset = kBmpHeadersSize + 256 * 4;

// 26^5 = 11881376, one number for each five-letter combination.
constexpr uint64_t kTempLetterCombinations = 26ull * 26 * 26 * 26 * 26;
// Odd and no multiple of 13, so that stepping by it visits every combination once
// before any repeats.
constexpr uint64_t kTempLetterStride = 4782969; // 3^14
// Each name that already exists moves on to the next letters; after 32 clashes the open gives up.
constexpr int kTempFileAttempts = 32;

uint64_t RandomSeed()
{
    try {
        std::random_device device;
        // Two 32-bit draws are joined into 64 bits; if the device throws, the clock and the
        // process id seed instead.
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) ^ static_cast<uint64_t>(::getpid());
    }
}

// The number behind the next five letters: a random start, then a fixed stride per
// call, so two calls of this process give the same letters only after 26^5 calls.
uint64_t NextTempLetterNumber()
{
    // Initialised once for the process, so every thread steps along the same sequence from the
    // same start.
    static const uint64_t start = RandomSeed() % kTempLetterCombinations;
    static std::atomic<uint64_t> calls{0};
    // call stays below 26^5, so call * stride stays far below 2^64. From start 0: call 1 gives
    // 4782969, call 2 gives 9565938, call 3 gives 14348907 - 11881376 = 2467531.
    const uint64_t call = calls.fetch_add(1, std::memory_order_relaxed) % kTempLetterCombinations;
    return (start + call * kTempLetterStride) % kTempLetterCombinations;
}

// Opens a new file of a fresh temporary name in `folder` ("" or ending in "/"), failing
// rather than opening a file that exists. The descriptor, or -1.
int OpenNewTempFile(const QString& folder, const QString& extension, QString& path)
{
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
        const QString candidate = folder + MakeTempName(QStringLiteral("pixwright"), QString()) + tail;
        // O_EXCL makes the open fail when the name exists, so no file is ever truncated. O_CLOEXEC
        // keeps the descriptor out of child processes.
        const int fd
            = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        // Errors other than a name clash, such as a missing folder or no permission, are not cured
        // by another name.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

QString FolderOf(const QString& path)
{
    // Keeps the trailing "/": "out/a.jpg" gives "out/". With no "/", lastIndexOf gives -1 and the
    // result is empty.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension a temporary file for `fileName` gets: its own when it is plain ASCII
// letters and digits, so the temporary name stays ASCII.
QString TempExtensionFor(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = fileName.mid(dot + 1);
    // "photo.JPG" keeps "JPG", while an extension with a non-ASCII letter or a dash gives none.
    const bool plain = std::all_of(extension.begin(), extension.end(),
        [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    return plain ? extension : QString();
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            // A signal before any byte was written is retried. A short write moves data forward
            // and loops for the rest.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

std::optional<QByteArray> CopyBytes(const void* data, uint64_t size)
{
    // QByteArray sizes are qsizetype, so a larger buffer cannot be copied.
    if (size > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    try {
        return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> EncodeWithFreeImage(FIBITMAP* image, int32_t formatId, int32_t saveFlags)
{
    const MemoryStream stream(FreeImage_OpenMemory(nullptr, 0));
    if (!stream
        || !FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(formatId), image, stream.get(), saveFlags))
        return std::nullopt;
    BYTE* data = nullptr;
    DWORD size = 0;
    // The buffer belongs to the stream, so its bytes are copied out before the stream is released.
    if (!FreeImage_AcquireMemory(stream.get(), &data, &size) || !data)
        return std::nullopt;
    return CopyBytes(data, size);
}

uint32_t ReadLittleEndian32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    // Reads from the highest byte down: bytes 36 04 00 00 give 0x436 = 1078.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

void PutLittleEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size)
{
    // Least significant byte first, as BMP headers store numbers.
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

SaveOptions SaveOptionsFor(const ConversionJob& job, const OutputSettings& output, int32_t outputBpp)
{
    SaveOptions options;
    options.extension = job.outputExtension;
    options.formatId = job.outputFormatId;
    options.outputBpp = outputBpp;
    options.saveFlags = job.saveFlags;
    options.bmpColorTable = output.bmpColorTable;
    return options;
}

std::optional<QByteArray> EncodeOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& scratchFolder)
{
    if (!image)
        return std::nullopt;
    if (WrittenByDevil(options.extension))
        return EncodeThroughDevIL(image, options.formatId, scratchFolder);
    // FreeImage as packaged can neither write nor read JPEG XR.
    if (options.extension == u"jxr")
        return EncodeJxr(image, options.saveFlags);
    // This path never clones metadata onto the picture.
    if (options.extension == u"bmp" && options.outputBpp == 8 && options.bmpColorTable == 1)
        return EncodeExactPaletteBmp(image, options.saveFlags);
    if (metadataHolder)
        FreeImage_CloneMetadata(image, metadataHolder);
    return EncodeWithFreeImage(image, options.formatId, options.saveFlags);
}

bool WriteFileAtomically(const QByteArray& bytes, const QString& path)
{
    const QString folder = FolderOf(path);
    const QString fileName = path.mid(folder.size());
    // A path ending in "/" names no file and is refused.
    if (fileName.isEmpty())
        return false;
    QString tempPath;
    const int fd = OpenNewTempFile(folder, TempExtensionFor(fileName), tempPath);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, bytes.constData(), bytes.size());
    // close runs even after a failed write, so the descriptor is always released. A failing close
    // also counts as a failed write.
    written = ::close(fd) == 0 && written;
    const QByteArray tempName = QFile::encodeName(tempPath);
    // rename() replaces the old name in one step, also when the old file is read-only,
    // and refuses a folder; until then the old file stays as it was.
    if (written && ::rename(tempName.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(tempName.constData());
    return false;
}

bool SaveOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& outputPath)
{
    const std::optional<QByteArray> bytes
        = EncodeOutputImage(image, metadataHolder, options, FolderOf(outputPath));
    return bytes && WriteFileAtomically(*bytes, outputPath);
}

std::optional<QByteArray> EncodeExactPaletteBmp(FIBITMAP* image, int32_t saveFlags)
{
    if (!image || FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) != 8)
        return std::nullopt;
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    const BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(image);
    // FreeImage first writes the full 256-entry file. Only its pixels and compression field are
    // kept, under a rebuilt header and a shortened palette.
    const std::optional<QByteArray> full = EncodeWithFreeImage(image, FIF_BMP, saveFlags);
    if (!palette || !info || !full)
        return std::nullopt;
    // Everything below relies on FreeImage's layout; anything else is refused rather
    // than cut at the wrong place.
    if (full->size() < kBmpFullPixelOffset || !full->startsWith("BM")
        || ReadLittleEndian32(*full, 10) != kBmpFullPixelOffset
        || ReadLittleEndian32(*full, kBmpFileHeaderSize) != kBmpInfoHeaderSize)
        return std::nullopt;

    const int32_t used = CountUsedPaletteEntries(image);
    const uint64_t pixelBytes = static_cast<uint64_t>(full->size() - kBmpFullPixelOffset);
    // With a highest index of 9, used is 10 and the pixels start at 54 + 40 = 94 instead of 1078.
    const uint64_t pixelOffset = kBmpHeadersSize + 4 * static_cast<uint64_t>(used);
    const uint64_t fileSize = pixelOffset + pixelBytes;
    // The BMP header keeps sizes in 32 bits.
    if (fileSize > std::numeric_limits<uint32_t>::max())
        return std::nullopt;

    QByteArray out;
    try {
        out = QByteArray(static_cast<qsizetype>(fileSize), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    out[0] = 'B';
    out[1] = 'M';
    // The reserved bytes at 6 to 9 stay zero from the zero-filled buffer.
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
    // biSizeImage is the byte count of the pixels exactly as FreeImage wrote them, including RLE
    // data or row padding.
    PutLittleEndian(out, h + 20, static_cast<uint32_t>(pixelBytes), 4);
    PutLittleEndian(out, h + 24, static_cast<uint32_t>(info->biXPelsPerMeter), 4);
    PutLittleEndian(out, h + 28, static_cast<uint32_t>(info->biYPelsPerMeter), 4);
    // biClrUsed and biClrImportant both hold the trimmed count, so readers expect exactly `used`
    // palette entries.
    PutLittleEndian(out, h + 32, static_cast<uint32_t>(used), 4);
    PutLittleEndian(out, h + 36, static_cast<uint32_t>(used), 4);

    // Every index a pixel uses is below `used`, so the entries kept are the ones the pixels point
    // at.
    for (int32_t i = 0; i < used; ++i) {
        const qsizetype at = kBmpHeadersSize + 4 * i;
        out[at + 0] = static_cast<char>(palette[i].rgbBlue);
        out[at + 1] = static_cast<char>(palette[i].rgbGreen);
        out[at + 2] = static_cast<char>(palette[i].rgbRed);
        out[at + 3] = static_cast<char>(palette[i].rgbReserved);
    }
    std::memcpy(out.data() + pixelOffset, full->constData() + kBmpFullPixelOffset, pixelBytes);
    return out;
}

bool SaveExactPaletteBmp(FIBITMAP* image, const QString& path, int32_t saveFlags)
{
    const std::optional<QByteArray> bytes = EncodeExactPaletteBmp(image, saveFlags);
    return bytes && WriteFileAtomically(*bytes, path);
}

int32_t CountUsedPaletteEntries(FIBITMAP* image)
{
    if (!image || FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) != 8)
        return 0;
    const unsigned width = FreeImage_GetWidth(image);
    const unsigned height = FreeImage_GetHeight(image);
    int32_t highest = 0;
    // The scan stops once index 255 is seen, since no higher index exists. Only `width` bytes of
    // each row are read, so row padding is skipped.
    for (unsigned y = 0; y < height && highest < 255; ++y) {
        const BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            highest = std::max<int32_t>(highest, row[x]);
    }
    return highest + 1;
}

QString MakeTempName(const QString& prefix, const QString& suffix)
{
    QString name = prefix;
    // Each decimal digit of the seconds becomes a letter: 305 seconds would give "dfa".
    for (const char digit : QByteArray::number(QDateTime::currentSecsSinceEpoch())) {
        if (digit >= '0' && digit <= '9')
            name += QChar(u'a' + (digit - '0'));
    }
    uint64_t letters = NextTempLetterNumber();
    for (int i = 0; i < 5; ++i) {
        // Five base-26 digits, least significant first: 27 gives "bbaaa".
        name += QChar(static_cast<char16_t>(u'a' + letters % 26));
        letters /= 26;
    }
    return name + suffix;
}

QString CreateTempFile(const QString& folder, const QString& extension)
{
    QString prefix = folder;
    // The "/" is added so that OpenNewTempFile can join folder and name directly.
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QString path;
    const int fd = OpenNewTempFile(prefix, extension, path);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}
