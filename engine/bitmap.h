#pragma once

#include <FreeImage.h>
#include <memory>

// One owner per FreeImage bitmap: the handle frees it when it goes.
struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// One owner per FreeImage memory stream.
struct MemoryDeleter
{
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};
using MemoryStream = std::unique_ptr<FIMEMORY, MemoryDeleter>;
