#pragma once

#include "engine/bitmap.h"

#include <future>

// LibRaw and FreeImage both name a 64-bit integer INT64, as different types (long long and
// long): LibRaw's names are changed for the files that use it. A typedef's name is not part
// of a linked name, so LibRaw's functions are found as before.
#define INT64 LibRawInt64
#define UINT64 LibRawUInt64
#include <libraw/libraw.h>
#undef INT64
#undef UINT64

// LibRaw, made to hold as little memory as it can while it makes the picture and hands it
// over as a FreeImage bitmap.
class RawProcessor : public LibRaw
{
public:
    RawProcessor();

    // The processed picture (after dcraw_process, without automatic brightening) as a
    // FreeImage bitmap: 24 bits (blue, green, red) for an output of 8 bits a sample, 48 bits
    // (red, green, blue) for 16; turned as the camera says, with LibRaw's output curve, the
    // same samples as copy_mem_image gives. The processed picture is gone afterwards. No
    // bitmap when there is no picture of 3 colours, the picture was brightened, or memory runs
    // out.
    Bitmap takePicture();

private:
    // Starts making the 16-bit bitmap on a thread of its own while LibRaw converts the
    // picture's colours on this one: the memory of a picture's size is taken and cleared on
    // another core meanwhile.
    void prepareBitmap();
    // Gives the sensor data's memory back once the picture has been made from it: nothing
    // reads it again, and recycle() would release it only at the end.
    void releaseRawData();
    // Builds LibRaw's output curve as copy_mem_image does for an output without automatic
    // brightening.
    void makeOutputCurve();

    std::future<Bitmap> m_preparedBitmap;
};
