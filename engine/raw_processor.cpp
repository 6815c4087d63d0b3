#include "engine/raw_processor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <system_error>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Where an output pixel's samples come from in the processed picture, pixel by pixel: the
// first pixel, the step to the next one in a row and the step from a row's end to the next
// row's start, in pixels of the processed picture (LibRaw's flip as flip_index gives it).
struct Walk
{
    std::int64_t first;
    std::int64_t columnStep;
    std::int64_t rowStep;
};

} // namespace

RawProcessor::RawProcessor()
{
    // Called by dcraw_process once the sensor data has been copied into the picture it works
    // on; from then on only that picture is read.
    callbacks.pre_subtractblack_cb = [](void* self) {
        static_cast<RawProcessor*>(static_cast<LibRaw*>(self))->releaseRawData();
    };
    callbacks.pre_converttorgb_cb = [](void* self) {
        static_cast<RawProcessor*>(static_cast<LibRaw*>(self))->prepareBitmap();
    };
}

void RawProcessor::prepareBitmap()
{
    int width = 0, height = 0, colours = 0, bits = 0;
    get_mem_image_format(&width, &height, &colours, &bits);
    if (bits != 16 || colours != 3 || width <= 0 || height <= 0 || m_preparedBitmap.valid())
        return;
    try {
        m_preparedBitmap = std::async(
            std::launch::async, [width, height] { return Bitmap(FreeImage_AllocateT(FIT_RGB16, width, height)); });
    } catch (const std::system_error&) {
        // Without a thread the bitmap is made when the picture is handed over.
    }
}

void RawProcessor::releaseRawData()
{
    void* raw = imgdata.rawdata.raw_alloc;
    if (!raw || raw == static_cast<void*>(imgdata.image))
        return;
    // The block's pages go back to the system; the block itself stays LibRaw's until
    // recycle(). Freeing it here would make the C library serve the interpolation's work
    // buffers from the threads' arenas, which keep the pages of what is freed in them to the
    // end of the run.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (std::uintptr_t(raw) + page - 1) / page * page;
    const auto end = (std::uintptr_t(raw) + malloc_usable_size(raw)) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void RawProcessor::makeOutputCurve()
{
    // The white point is the histogram's top when the picture is not brightened.
    constexpr int kWhite = 0x2000;
    gamma_curve(imgdata.params.gamm[0], imgdata.params.gamm[1], 2, int((kWhite << 3) / imgdata.params.bright));
}

Bitmap RawProcessor::takePicture()
{
    int width = 0, height = 0, colours = 0, bits = 0;
    get_mem_image_format(&width, &height, &colours, &bits);
    libraw_image_sizes_t& sizes = imgdata.sizes;
    if (!imgdata.image || colours != 3 || (bits != 8 && bits != 16) || width <= 0 || height <= 0
        || width * std::int64_t(height) != sizes.width * std::int64_t(sizes.height))
        return {};
    if (imgdata.params.no_auto_bright != 1)
        return {};
    makeOutputCurve();

    // flip_index reads the picture's size from iwidth and iheight, which copy_mem_image sets
    // to the processed size for the walk.
    const ushort savedHeight = sizes.iheight;
    const ushort savedWidth = sizes.iwidth;
    sizes.iheight = sizes.height;
    sizes.iwidth = sizes.width;
    Walk walk{flip_index(0, 0), 0, 0};
    walk.columnStep = flip_index(0, 1) - walk.first;
    walk.rowStep = flip_index(1, 0) - flip_index(0, width);
    sizes.iheight = savedHeight;
    sizes.iwidth = savedWidth;

    const ushort* curve = imgdata.color.curve;
    const std::int64_t pixels = std::int64_t(width) * height;
    Bitmap image;
    if (bits == 8) {
        // The 8-bit samples take three bytes a pixel where the picture takes eight: they are
        // written over the picture's start in its own order, and the rest of it is given back
        // before the bitmap is made, so the two are never held whole at once.
        auto* packed = reinterpret_cast<unsigned char*>(imgdata.image);
        for (std::int64_t i = 0; i < pixels; ++i) {
            const ushort* source = imgdata.image[i];
            const unsigned char red = curve[source[0]] >> 8;
            const unsigned char green = curve[source[1]] >> 8;
            const unsigned char blue = curve[source[2]] >> 8;
            packed[3 * i] = blue;
            packed[3 * i + 1] = green;
            packed[3 * i + 2] = red;
        }
        void* shrunk = realloc(imgdata.image, std::size_t(pixels) * 3);
        if (!shrunk) {
            // LibRaw has let go of the block; it is still ours to free.
            std::free(imgdata.image);
            imgdata.image = nullptr;
            return {};
        }
        imgdata.image = static_cast<ushort(*)[4]>(shrunk);
        packed = static_cast<unsigned char*>(shrunk);

        image.reset(FreeImage_AllocateT(FIT_BITMAP, width, height, 24));
        if (!image)
            return {};
        // LibRaw's rows go top first, FreeImage's bottom first.
        std::int64_t from = walk.first;
        for (int row = 0; row < height; ++row, from += walk.rowStep) {
            BYTE* target = FreeImage_GetScanLine(image.get(), height - 1 - row);
            if (walk.columnStep == 1) {
                std::memcpy(target, packed + 3 * from, std::size_t(width) * 3);
                from += width;
                continue;
            }
            for (int column = 0; column < width; ++column, from += walk.columnStep, target += 3)
                std::memcpy(target, packed + 3 * from, 3);
        }
    } else {
        // The bitmap made beside the colour conversion, unless the picture's size changed since.
        if (m_preparedBitmap.valid())
            image = m_preparedBitmap.get();
        if (image
            && (int(FreeImage_GetWidth(image.get())) != width || int(FreeImage_GetHeight(image.get())) != height))
            image.reset();
        if (!image)
            image.reset(FreeImage_AllocateT(FIT_RGB16, width, height));
        if (!image)
            return {};
        std::int64_t from = walk.first;
        for (int row = 0; row < height; ++row, from += walk.rowStep) {
            auto* target = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(image.get(), height - 1 - row));
            for (int column = 0; column < width; ++column, from += walk.columnStep) {
                const ushort* source = imgdata.image[from];
                target[column].red = curve[source[0]];
                target[column].green = curve[source[1]];
                target[column].blue = curve[source[2]];
            }
        }
    }
    free_image();
    return image;
}
