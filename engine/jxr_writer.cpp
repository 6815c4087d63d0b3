#include "engine/jxr_writer.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

// Last: jxrlib's headers are not made to come before others.
#include "engine/jxrlib_include.h"

namespace {

enum class JxrLayout
{
    BlackWhite,
    Grey8,
    Rgb555,
    Rgb565,
    Rgb24,
    Rgba32,
    Rgb48,
    RgbFloat96
};

struct JxrFormat
{
    JxrLayout layout;
    const PKPixelFormatGUID* pixelFormat;
    uint32_t bitsPerPixel;
    bool alpha;
    bool wideSamples; // more than 8 bits per sample
};

// clang-format off
const JxrFormat kJxrFormats[] = {
    // layout                 jxrlib pixel format                   bits  alpha  wide
    { JxrLayout::BlackWhite,  &GUID_PKPixelFormatBlackWhite,        1,    false, false },
    { JxrLayout::Grey8,       &GUID_PKPixelFormat8bppGray,          8,    false, false },
    { JxrLayout::Rgb555,      &GUID_PKPixelFormat16bppRGB555,       16,   false, false },
    { JxrLayout::Rgb565,      &GUID_PKPixelFormat16bppRGB565,       16,   false, false },
    { JxrLayout::Rgb24,       &GUID_PKPixelFormat24bppRGB,          24,   false, false },
    { JxrLayout::Rgba32,      &GUID_PKPixelFormat32bppRGBA,         32,   true,  false },
    { JxrLayout::Rgb48,       &GUID_PKPixelFormat48bppRGB,          48,   false, true  },
    { JxrLayout::RgbFloat96,  &GUID_PKPixelFormat96bppRGBFloat,     96,   false, true  },
};
// clang-format on

// Quality when the flags give none, as FreeImage's own JPEG XR writer uses.
constexpr int kDefaultQuality = 80;
constexpr int kQualityMask = 0x7F;

const JxrFormat* FormatOf(FIBITMAP* image)
{
    JxrLayout layout;
    switch (FreeImage_GetImageType(image)) {
    case FIT_BITMAP:
        switch (FreeImage_GetBPP(image)) {
        case 1:
            layout = JxrLayout::BlackWhite;
            break;
        case 8:
            layout = JxrLayout::Grey8;
            break;
        case 16:
            layout = FreeImage_GetRedMask(image) == FI16_565_RED_MASK
                    && FreeImage_GetGreenMask(image) == FI16_565_GREEN_MASK
                    && FreeImage_GetBlueMask(image) == FI16_565_BLUE_MASK
                ? JxrLayout::Rgb565
                : JxrLayout::Rgb555;
            break;
        case 24:
            layout = JxrLayout::Rgb24;
            break;
        case 32:
            layout = JxrLayout::Rgba32;
            break;
        default:
            return nullptr;
        }
        break;
    case FIT_RGB16:
        layout = JxrLayout::Rgb48;
        break;
    case FIT_RGBF:
        layout = JxrLayout::RgbFloat96;
        break;
    default:
        return nullptr;
    }
    for (const JxrFormat& format : kJxrFormats) {
        if (format.layout == layout)
            return &format;
    }
    return nullptr;
}

uint8_t GreyOf(const RGBQUAD& colour)
{
    return static_cast<uint8_t>(
        0.2126 * colour.rgbRed + 0.7152 * colour.rgbGreen + 0.0722 * colour.rgbBlue + 0.5);
}

// Copies the picture into `pixels`, top row first (FreeImage keeps the bottom row first),
// in the order of samples of the jxrlib pixel format.
void FillRows(FIBITMAP* image, const JxrFormat& format, std::vector<uint8_t>& pixels, size_t stride)
{
    const unsigned width = FreeImage_GetWidth(image);
    const unsigned height = FreeImage_GetHeight(image);
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    std::array<uint8_t, 256> grey{};
    if (palette && format.layout == JxrLayout::Grey8) {
        for (int i = 0; i < 256; ++i)
            grey[i] = GreyOf(palette[i]);
    }
    // A set bit is white in jxrlib's default black-is-zero reading; each palette entry
    // decides by its grey level.
    const uint8_t whiteWhereSet = palette && GreyOf(palette[1]) >= 128 ? 0xFF : 0x00;
    const uint8_t whiteWhereClear = palette && GreyOf(palette[0]) >= 128 ? 0xFF : 0x00;

    for (unsigned row = 0; row < height; ++row) {
        const BYTE* source = FreeImage_GetScanLine(image, static_cast<int>(height - 1 - row));
        uint8_t* target = pixels.data() + row * stride;
        switch (format.layout) {
        case JxrLayout::BlackWhite:
            for (size_t i = 0; i < stride; ++i)
                target[i]
                    = static_cast<uint8_t>((source[i] & whiteWhereSet) | (~source[i] & whiteWhereClear));
            break;
        case JxrLayout::Grey8:
            for (unsigned x = 0; x < width; ++x)
                target[x] = grey[source[x]];
            break;
        case JxrLayout::Rgb555:
            for (unsigned x = 0; x < width; ++x) {
                WORD value;
                std::memcpy(&value, source + 2 * x, 2);
                value &= 0x7FFF;
                std::memcpy(target + 2 * x, &value, 2);
            }
            break;
        case JxrLayout::Rgb24:
            for (unsigned x = 0; x < width; ++x) {
                target[3 * x + 0] = source[3 * x + FI_RGBA_RED];
                target[3 * x + 1] = source[3 * x + FI_RGBA_GREEN];
                target[3 * x + 2] = source[3 * x + FI_RGBA_BLUE];
            }
            break;
        case JxrLayout::Rgba32:
            for (unsigned x = 0; x < width; ++x) {
                target[4 * x + 0] = source[4 * x + FI_RGBA_RED];
                target[4 * x + 1] = source[4 * x + FI_RGBA_GREEN];
                target[4 * x + 2] = source[4 * x + FI_RGBA_BLUE];
                target[4 * x + 3] = source[4 * x + FI_RGBA_ALPHA];
            }
            break;
        case JxrLayout::Rgb565:
        case JxrLayout::Rgb48:
        case JxrLayout::RgbFloat96:
            std::memcpy(target, source, stride);
            break;
        }
    }
}

// A growing byte buffer behind jxrlib's stream interface; the encoder seeks back to
// patch its headers, so writes may land anywhere.
struct ByteSink
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

ByteSink& SinkOf(WMPStream* stream)
{
    return *static_cast<ByteSink*>(stream->state.pvObj);
}

ERR SinkWrite(WMPStream* stream, const void* data, size_t size)
{
    ByteSink& sink = SinkOf(stream);
    const size_t limit = static_cast<size_t>(std::numeric_limits<qsizetype>::max());
    if (sink.position > limit || size > limit - sink.position)
        return WMP_errOutOfMemory;
    const size_t end = sink.position + size;
    try {
        if (end > sink.bytes.size())
            sink.bytes.resize(end);
    } catch (...) {
        return WMP_errOutOfMemory;
    }
    if (size > 0)
        std::memcpy(sink.bytes.data() + sink.position, data, size);
    sink.position = end;
    return WMP_errSuccess;
}

ERR SinkRead(WMPStream* stream, void* data, size_t size)
{
    ByteSink& sink = SinkOf(stream);
    if (sink.position > sink.bytes.size() || size > sink.bytes.size() - sink.position)
        return WMP_errFileIO;
    if (size > 0)
        std::memcpy(data, sink.bytes.data() + sink.position, size);
    sink.position += size;
    return WMP_errSuccess;
}

ERR SinkSetPos(WMPStream* stream, size_t position)
{
    SinkOf(stream).position = position;
    return WMP_errSuccess;
}

ERR SinkGetPos(WMPStream* stream, size_t* position)
{
    *position = SinkOf(stream).position;
    return WMP_errSuccess;
}

Bool SinkAtEnd(WMPStream* stream)
{
    const ByteSink& sink = SinkOf(stream);
    return sink.position >= sink.bytes.size();
}

// The encoder closes its stream when it is released; the stream is jxrlib's to free then.
ERR SinkClose(WMPStream** stream)
{
    std::free(*stream);
    *stream = nullptr;
    return WMP_errSuccess;
}

struct EncoderReleaser
{
    void operator()(PKImageEncode* encoder) const noexcept { encoder->Release(&encoder); }
};

// jxrlib's quantiser: 1 is lossless, larger values lose more. Spread over the range
// jxrlib's sample encoder uses for 8-bit and for wider samples.
U8 QuantiserFor(int quality, bool wideSamples)
{
    const double loss = 1.0 - quality / 100.0;
    return static_cast<U8>(wideSamples ? 5.0 + 192.0 * loss + 0.5 : 2.0 + 65.0 * loss + 0.5);
}

// The coding parameters the flags ask for, set on the encoder's own copy.
void SetCodingParameters(CWMIStrCodecParam& params, const JxrFormat& format, int32_t saveFlags)
{
    // The low seven bits are the quality; JXR_LOSSLESS is 100 in them.
    int quality = saveFlags & kQualityMask;
    if (quality == 0)
        quality = kDefaultQuality;
    const bool lossless = quality >= JXR_LOSSLESS;
    params.cfColorFormat = YUV_444;
    params.bdBitDepth = BD_LONG;
    // Progressive files are ordered by frequency, so a reader can stop early.
    const bool progressive = (saveFlags & JXR_PROGRESSIVE) != 0;
    params.bfBitstreamFormat = progressive ? FREQUENCY : SPATIAL;
    params.bProgressiveMode = progressive;
    params.olOverlap = lossless || quality >= 50 ? OL_ONE : OL_TWO;
    params.sbSubband = SB_ALL;
    params.uAlphaMode = format.alpha ? 2 : 0; // 2: a separate alpha plane
    // Float samples keep jxrlib's default 13-bit mantissa: longer ones trip an assertion
    // in its encoder for some values.
    params.uiDefaultQPIndex = lossless ? 1 : QuantiserFor(quality, format.wideSamples);
    params.uiDefaultQPIndexAlpha = params.uiDefaultQPIndex;
}

float DotsPerInch(unsigned dotsPerMeter)
{
    return dotsPerMeter == 0 ? 96.0f : static_cast<float>(dotsPerMeter * 0.0254);
}

} // namespace

std::optional<QByteArray> EncodeJxr(FIBITMAP* image, int32_t saveFlags)
{
    const JxrFormat* format = image ? FormatOf(image) : nullptr;
    if (!format)
        return std::nullopt;
    const uint64_t width = FreeImage_GetWidth(image);
    const uint64_t height = FreeImage_GetHeight(image);
    const uint64_t stride = (width * format->bitsPerPixel + 7) / 8;
    const uint64_t size = stride * height;
    // jxrlib takes sizes and strides as 32-bit numbers.
    if (width == 0 || height == 0 || width > static_cast<uint64_t>(std::numeric_limits<I32>::max())
        || height > static_cast<uint64_t>(std::numeric_limits<I32>::max())
        || size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;

    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    FillRows(image, *format, pixels, static_cast<size_t>(stride));

    ByteSink sink;
    WMPStream* stream = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
    if (!stream)
        return std::nullopt;
    stream->state.pvObj = &sink;
    stream->Write = SinkWrite;
    stream->Read = SinkRead;
    stream->SetPos = SinkSetPos;
    stream->GetPos = SinkGetPos;
    stream->EOS = SinkAtEnd;
    stream->Close = SinkClose;

    PKImageEncode* created = nullptr;
    if (PKImageEncode_Create_WMP(&created) < 0 || !created) {
        std::free(stream);
        return std::nullopt;
    }
    const std::unique_ptr<PKImageEncode, EncoderReleaser> encoder(created);
    // From here the encoder owns the stream, also when initialising fails.
    encoder->pStream = stream;
    // Initialize takes zeroed parameters; the encoder fails to write when they are
    // handed over there, so they are set on its own copy afterwards.
    CWMIStrCodecParam params;
    std::memset(&params, 0, sizeof(params));
    if (encoder->Initialize(encoder.get(), stream, &params, sizeof(params)) < 0)
        return std::nullopt;
    SetCodingParameters(encoder->WMP.wmiSCP, *format, saveFlags);
    if (encoder->SetPixelFormat(encoder.get(), *format->pixelFormat) < 0
        || encoder->SetSize(encoder.get(), static_cast<I32>(width), static_cast<I32>(height)) < 0
        || encoder->SetResolution(encoder.get(), DotsPerInch(FreeImage_GetDotsPerMeterX(image)),
               DotsPerInch(FreeImage_GetDotsPerMeterY(image)))
            < 0
        || encoder->WritePixels(
               encoder.get(), static_cast<U32>(height), pixels.data(), static_cast<U32>(stride))
            < 0)
        return std::nullopt;
    try {
        return QByteArray(
            reinterpret_cast<const char*>(sink.bytes.data()), static_cast<qsizetype>(sink.bytes.size()));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
