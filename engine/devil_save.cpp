#include "engine/devil_save.h"

#include "core/format_registry.h"
#include "engine/atomic_write.h"
#include "engine/bitmap.h"

#include <IL/ilu.h>
#include <QFile>
#include <limits>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

// DevIL keeps its errors on a stack of its own; a bounded drain keeps one file's errors
// from being read as another's.
constexpr int kDevilErrorDrainLimit = 64;

void ClearDevilErrors()
{
    for (int i = 0; i < kDevilErrorDrainLimit && ilGetError() != IL_NO_ERROR; ++i) { }
}

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        QByteArray bytes = file.readAll();
        if (bytes.size() != file.size())
            return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

std::mutex& DevilMutex()
{
    static std::mutex mutex;
    return mutex;
}

DevilImage::DevilImage()
    : m_lock(DevilMutex())
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        ilInit();
        iluInit();
    });
    ClearDevilErrors();
    ilGenImages(1, &m_name);
    ilBindImage(m_name);
}

DevilImage::~DevilImage()
{
    if (m_name != 0)
        ilDeleteImages(1, &m_name);
    ClearDevilErrors();
}

std::optional<QByteArray> EncodeThroughDevIL(FIBITMAP* image, int32_t ilType, const QString& scratchFolder)
{
    const OutputFormatRow* row = FindOutputFormatRow(OutputEncoder::DevIL, ilType);
    if (!image || !row)
        return std::nullopt;

    // DevIL is handed BGR or BGRA bytes; any other picture goes as 24-bit.
    Bitmap converted;
    FIBITMAP* source = image;
    if (FreeImage_GetImageType(image) != FIT_BITMAP
        || (FreeImage_GetBPP(image) != 24 && FreeImage_GetBPP(image) != 32)) {
        converted.reset(FreeImage_ConvertTo24Bits(image));
        if (!converted)
            return std::nullopt;
        source = converted.get();
    }
    const unsigned bpp = FreeImage_GetBPP(source);
    const int bytesPerPixel = bpp == 32 ? 4 : 3;
    const ILenum layout = bpp == 32 ? IL_BGRA : IL_BGR;
    const uint64_t width = FreeImage_GetWidth(source);
    const uint64_t height = FreeImage_GetHeight(source);
    const uint64_t rowLength = width * bytesPerPixel;
    const uint64_t size = rowLength * height;
    // DevIL and the raw-bits export keep sizes in 32-bit numbers.
    if (width == 0 || height == 0 || size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    const std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer)
        return std::nullopt;
    // Rows follow each other without padding, the bottom row first.
    FreeImage_ConvertToRawBits(buffer.get(), source, static_cast<int>(rowLength), bpp, FI_RGBA_RED_MASK,
        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);

    // DevIL 1.7.8 cuts DDS files short when saving to memory and refuses PCX there, so it
    // writes a file that is read back.
    const QString scratch = CreateTempFile(
        scratchFolder, QString::fromLatin1(row->extension.data(), qsizetype(row->extension.size())));
    if (scratch.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> bytes;
    {
        const DevilImage devil;
        if (devil.name() != 0) {
            // The scratch file exists already: it was created to claim its name.
            ilEnable(IL_FILE_OVERWRITE);
            const ILint depth = ilGetInteger(IL_IMAGE_DEPTH);
            const bool saved = ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height),
                                   static_cast<ILuint>(depth), static_cast<ILubyte>(bytesPerPixel), layout,
                                   IL_UNSIGNED_BYTE, buffer.get())
                && (static_cast<ILenum>(ilType) != IL_DDS || iluBuildMipmaps())
                && ilSave(static_cast<ILenum>(ilType), QFile::encodeName(scratch).constData());
            if (saved)
                bytes = ReadWholeFile(scratch);
        }
    }
    RemoveTempFile(scratch);
    return bytes;
}
