#include "engine/jpeg_frame_size.h"

#include <cstring>

namespace {

// Start-of-frame markers: C0 to CF without DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: TEM and the restart markers.
bool StandsAlone(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks the marker segments through `read` (fills n bytes, false at the end) and `skip` (moves
// n bytes on, false at the end).
template <typename Read, typename Skip>
std::optional<JpegFrameSize> WalkMarkers(Read read, Skip skip)
{
    unsigned char start[2];
    if (!read(start, 2) || start[0] != 0xFF || start[1] != 0xD8)
        return std::nullopt;
    for (;;) {
        unsigned char byte = 0;
        if (!read(&byte, 1))
            return std::nullopt;
        if (byte != 0xFF)
            return std::nullopt;
        int marker = 0xFF;
        while (marker == 0xFF) { // fill bytes before the marker
            if (!read(&byte, 1))
                return std::nullopt;
            marker = byte;
        }
        if (StandsAlone(marker))
            continue;
        if (marker == 0xD9 || marker == 0xDA) // the end, or a scan before any frame header
            return std::nullopt;
        unsigned char length[2];
        if (!read(length, 2))
            return std::nullopt;
        const unsigned segment = unsigned(length[0]) << 8 | length[1];
        if (segment < 2)
            return std::nullopt;
        if (IsFrameHeader(marker)) {
            unsigned char frame[5]; // precision, height, width
            if (segment < 7 || !read(frame, 5))
                return std::nullopt;
            return JpegFrameSize{unsigned(frame[3]) << 8 | frame[4], unsigned(frame[1]) << 8 | frame[2]};
        }
        if (!skip(segment - 2))
            return std::nullopt;
    }
}

} // namespace

std::optional<JpegFrameSize> ReadJpegFrameSize(const unsigned char* bytes, std::size_t size)
{
    std::size_t at = 0;
    const auto read = [&](unsigned char* into, std::size_t n) {
        if (size - at < n)
            return false;
        std::memcpy(into, bytes + at, n);
        at += n;
        return true;
    };
    const auto skip = [&](std::size_t n) {
        if (size - at < n)
            return false;
        at += n;
        return true;
    };
    return WalkMarkers(read, skip);
}

std::optional<JpegFrameSize> ReadJpegFrameSize(std::FILE* file)
{
    const auto read = [file](unsigned char* into, std::size_t n) { return std::fread(into, 1, n, file) == n; };
    const auto skip = [file](std::size_t n) { return std::fseek(file, long(n), SEEK_CUR) == 0; };
    return WalkMarkers(read, skip);
}
