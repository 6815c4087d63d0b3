#include "tests/support/test_images.h"

#include "engine/bitmap.h"

#include <QRandomGenerator>

QByteArray MakeJpeg(int width, int height)
{
    const Bitmap image(FreeImage_Allocate(width, height, 24));
    if (!image)
        return {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            RGBQUAD colour = {BYTE(x < width / 2 ? 0 : 255), 0, BYTE(x < width / 2 ? 255 : 0), 0};
            FreeImage_SetPixelColor(image.get(), unsigned(x), unsigned(y), &colour);
        }
    }
    const MemoryStream memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_JPEG, image.get(), memory.get(), JPEG_QUALITYSUPERB);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

void FillPattern(FIBITMAP* image)
{
    for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
        BYTE* line = FreeImage_GetScanLine(image, int(y));
        for (unsigned i = 0; i < FreeImage_GetLine(image); ++i)
            line[i] = BYTE(i * 37 + y * 101 + 11);
    }
}
