#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

// The width and height in a JPEG's frame header.
struct JpegFrameSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The frame size of the JPEG in `bytes`, read from its markers alone; none when the bytes do not
// start a JPEG or no frame header comes before the first scan. Unlike a header-only load by
// the library, which for a progressive JPEG takes memory for every coefficient of the size
// claimed, this reads a few bytes of each marker segment and allocates nothing.
std::optional<JpegFrameSize> ReadJpegFrameSize(const unsigned char* bytes, std::size_t size);

// The same for the JPEG file open in `file`, from its current position; the position is left
// where the reading stopped.
std::optional<JpegFrameSize> ReadJpegFrameSize(std::FILE* file);
