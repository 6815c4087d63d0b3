#include "engine/freeimage_encode.h"

#include "engine/bitmap.h"

#include <limits>
#include <new>

namespace {

std::optional<QByteArray> CopyBytes(const void* data, uint64_t size)
{
    if (size > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    try {
        return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QByteArray> EncodeWithFreeImage(FIBITMAP* image, int32_t formatId, int32_t saveFlags)
{
    const MemoryStream stream(FreeImage_OpenMemory(nullptr, 0));
    if (!stream
        || !FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(formatId), image, stream.get(), saveFlags))
        return std::nullopt;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(stream.get(), &data, &size) || !data)
        return std::nullopt;
    return CopyBytes(data, size);
}
