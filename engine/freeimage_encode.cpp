#include "engine/freeimage_encode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The bytes FreeImage writes, kept where they end up: no memory stream that is copied out
// afterwards. Writing past the end grows them; a gap left by a seek is zeros.
struct ByteSink
{
    QByteArray bytes;
    qsizetype position = 0;
    bool failed = false;
};

ByteSink& SinkOf(fi_handle handle)
{
    return *static_cast<ByteSink*>(handle);
}

unsigned DLL_CALLCONV WriteToSink(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    ByteSink& sink = SinkOf(handle);
    const std::uint64_t length = std::uint64_t(size) * count;
    if (sink.failed || length > std::uint64_t(std::numeric_limits<qsizetype>::max() - sink.position)) {
        sink.failed = true;
        return 0;
    }
    const qsizetype end = sink.position + qsizetype(length);
    if (end > sink.bytes.capacity()) {
        // Twice the room where it can be had, else just enough.
        try {
            sink.bytes.reserve(std::max(end, sink.bytes.capacity() * 2));
        } catch (const std::bad_alloc&) {
        }
    }
    try {
        if (sink.position > sink.bytes.size())
            sink.bytes.append(sink.position - sink.bytes.size(), '\0');
        if (end > sink.bytes.size())
            sink.bytes.resize(end);
    } catch (const std::bad_alloc&) {
        sink.failed = true;
        return 0;
    }
    if (length > 0)
        std::memcpy(sink.bytes.data() + sink.position, buffer, std::size_t(length));
    sink.position = end;
    return count;
}

unsigned DLL_CALLCONV ReadFromSink(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    ByteSink& sink = SinkOf(handle);
    if (size == 0 || sink.position >= sink.bytes.size())
        return 0;
    const std::uint64_t available = std::uint64_t(sink.bytes.size() - sink.position);
    const unsigned whole = unsigned(std::min<std::uint64_t>(count, available / size));
    std::memcpy(buffer, sink.bytes.constData() + sink.position, std::size_t(whole) * size);
    sink.position += qsizetype(whole) * size;
    return whole;
}

int DLL_CALLCONV SeekInSink(fi_handle handle, long offset, int origin)
{
    ByteSink& sink = SinkOf(handle);
    const qsizetype base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? sink.position : sink.bytes.size();
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return -1;
    if (offset < 0 && qsizetype(-offset) > base)
        return -1;
    sink.position = base + qsizetype(offset);
    return 0;
}

long DLL_CALLCONV TellSink(fi_handle handle)
{
    return long(SinkOf(handle).position);
}

} // namespace

std::optional<QByteArray> EncodeWithFreeImage(FIBITMAP* image, int32_t formatId, int32_t saveFlags)
{
    FreeImageIO io{ReadFromSink, WriteToSink, SeekInSink, TellSink};
    ByteSink sink;
    try {
        // Room for the uncompressed pixels and the headers from the start: formats that store
        // them as they are never grow the bytes, and untouched room costs no memory. Where
        // the system will not promise that much, the bytes grow as they are written.
        const std::uint64_t pixelBytes = std::uint64_t(FreeImage_GetPitch(image)) * FreeImage_GetHeight(image);
        sink.bytes.reserve(qsizetype(std::min<std::uint64_t>(pixelBytes + (64 << 10), std::uint64_t(1) << 30)));
    } catch (const std::bad_alloc&) {
    }
    if (!FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(formatId), image, &io, &sink, saveFlags)
        || sink.failed || sink.bytes.isEmpty())
        return std::nullopt;
    sink.bytes.squeeze();
    return std::move(sink.bytes);
}
