#include "engine/jpeg_row_stream.h"

#include "engine/vector_state.h"

#include <FreeImage.h>
#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

// Rows handed from the decoder to the encoder at a time, and how many such bands may wait.
constexpr int kBandRows = 32;
constexpr int kQueuedBands = 4;

// The quality that FreeImage's named quality flags stand for; without one, the low seven
// bits are the quality, and 0 means 75.
struct NamedQuality
{
    int flag;
    int quality;
};
// clang-format off
constexpr NamedQuality kNamedQualities[] = {
    // flag                  quality   (the first that is set wins)
    { JPEG_QUALITYBAD,       10 },
    { JPEG_QUALITYAVERAGE,   25 },
    { JPEG_QUALITYNORMAL,    50 },
    { JPEG_QUALITYGOOD,      75 },
    { JPEG_QUALITYSUPERB,    100 },
};
// clang-format on
constexpr int kDefaultQuality = 75;

// The luminance sampling of FreeImage's subsampling flags; the chroma is always 1 x 1.
struct Subsampling
{
    int flag;
    int horizontal;
    int vertical;
};
// clang-format off
constexpr Subsampling kSubsamplings[] = {
    // flag                   luminance h x v   (the first that is set wins)
    { JPEG_SUBSAMPLING_411,   4, 1 },
    { JPEG_SUBSAMPLING_420,   2, 2 },
    { JPEG_SUBSAMPLING_422,   2, 1 },
    { JPEG_SUBSAMPLING_444,   1, 1 },
};
// clang-format on

// An ICC profile goes into APP2 segments that open with "ICC_PROFILE\0", the segment's
// number and the number of segments, as FreeImage writes them (its count of segments is
// the profile's size divided by the data a segment holds, plus one).
constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr unsigned char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr long kIccHeaderSize = 14;
constexpr long kIccBytesPerSegment = 65519;

bool HasFlag(std::int32_t flags, int flag)
{
    return (flags & flag) == flag;
}

int QualityOf(std::int32_t flags)
{
    for (const NamedQuality& named : kNamedQualities) {
        if (HasFlag(flags, named.flag))
            return named.quality;
    }
    return (flags & 0x7F) == 0 ? kDefaultQuality : (flags & 0x7F);
}

// libjpeg's fatal errors jump back to the call that met them; its messages go where
// FreeImage's JPEG messages go.
struct ErrorJump
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void JumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void ReportMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    FreeImage_OutputMessageProc(FIF_JPEG, "%s", text);
}

void SetUpErrors(ErrorJump& error)
{
    jpeg_std_error(&error.pub);
    error.pub.error_exit = JumpBack;
    error.pub.output_message = ReportMessage;
}

// The decoder of the input, a band of rows at a time. Every call that may meet a libjpeg
// error returns false (or -1) instead.
class RowDecoder
{
public:
    ~RowDecoder()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
    }

    bool start(std::span<const unsigned char> input, const JpegRowDecoding& decoding)
    {
        m_info.err = &m_error.pub;
        SetUpErrors(m_error);
        if (setjmp(m_error.jump))
            return false;
        jpeg_create_decompress(&m_info);
        m_created = true;
        jpeg_mem_src(&m_info, input.data(), static_cast<unsigned long>(input.size()));
        jpeg_read_header(&m_info, TRUE);
        if (!decoding.accurate) {
            m_info.dct_method = JDCT_IFAST;
            m_info.do_fancy_upsampling = FALSE;
        }
        jpeg_start_decompress(&m_info);
        return (m_info.out_color_space == JCS_RGB && m_info.output_components == 3)
            || (m_info.out_color_space == JCS_GRAYSCALE && m_info.output_components == 1);
    }

    int width() const { return int(m_info.output_width); }
    int height() const { return int(m_info.output_height); }
    int components() const { return m_info.output_components; }
    bool done() const { return m_info.output_scanline >= m_info.output_height; }

    // Reads up to kBandRows rows into `band`; the rows read, -1 on an error.
    int read(unsigned char* band)
    {
        const std::size_t rowBytes = std::size_t(width()) * std::size_t(components());
        m_bandRows = std::min<int>(kBandRows, int(m_info.output_height - m_info.output_scanline));
        for (int row = 0; row < m_bandRows; ++row)
            m_rows[row] = band + std::size_t(row) * rowBytes;
        return readBand();
    }

    // The rows of the band set up by read(); -1 on an error. Apart from read(), and counting
    // in members, so that no local lives across the library's error jump.
    int readBand()
    {
        if (setjmp(m_error.jump))
            return -1;
        m_bandRead = 0;
        while (m_bandRead < m_bandRows) {
            const auto got = int(jpeg_read_scanlines(&m_info, m_rows + m_bandRead, JDIMENSION(m_bandRows - m_bandRead)));
            if (got <= 0)
                return -1;
            m_bandRead += got;
        }
        return m_bandRead;
    }

    bool finish()
    {
        if (setjmp(m_error.jump))
            return false;
        jpeg_finish_decompress(&m_info);
        return true;
    }

private:
    jpeg_decompress_struct m_info{};
    int m_bandRows = 0;
    int m_bandRead = 0;
    ErrorJump m_error{};
    bool m_created = false;
    JSAMPROW m_rows[kBandRows] = {};
};

// The encoder's output, in a byte array that doubles as it fills.
struct ByteDestination
{
    jpeg_destination_mgr pub;
    QByteArray* bytes;
};

void StartBytes(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteDestination*>(info->dest);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(destination->bytes->data());
    destination->pub.free_in_buffer = std::size_t(destination->bytes->size());
}

boolean GrowBytes(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteDestination*>(info->dest);
    QByteArray& bytes = *destination->bytes;
    const qsizetype used = bytes.size();
    bool grown = true;
    try {
        bytes.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data()) + used;
    destination->pub.free_in_buffer = std::size_t(bytes.size() - used);
    return TRUE;
}

void EndBytes(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteDestination*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - qsizetype(destination->pub.free_in_buffer));
}

// The encoder of the output, set up as FreeImage's JPEG encoder sets itself up.
class RowEncoder
{
public:
    ~RowEncoder()
    {
        if (m_created)
            jpeg_destroy_compress(&m_info);
    }

    bool start(int width, int height, int components, const JpegRowEncoding& encoding)
    {
        m_info.err = &m_error.pub;
        SetUpErrors(m_error);
        // A start that the output rarely outgrows: a quarter of the picture's bytes.
        try {
            m_bytes.resize(std::max<qsizetype>(4096, qsizetype(width) * height * components / 4));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (setjmp(m_error.jump))
            return false;
        jpeg_create_compress(&m_info);
        m_created = true;
        m_destination.pub.init_destination = StartBytes;
        m_destination.pub.empty_output_buffer = GrowBytes;
        m_destination.pub.term_destination = EndBytes;
        m_destination.bytes = &m_bytes;
        m_info.dest = &m_destination.pub;

        const std::int32_t flags = encoding.saveFlags;
        m_info.image_width = JDIMENSION(width);
        m_info.image_height = JDIMENSION(height);
        m_info.input_components = components;
        m_info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&m_info);
        if (HasFlag(flags, JPEG_PROGRESSIVE))
            jpeg_simple_progression(&m_info);
        if (HasFlag(flags, JPEG_OPTIMIZE))
            m_info.optimize_coding = TRUE;
        m_info.X_density = encoding.xDensity;
        m_info.Y_density = encoding.yDensity;
        m_info.density_unit = 1;
        const bool baseline = HasFlag(flags, JPEG_BASELINE);
        if (baseline) {
            m_info.write_JFIF_header = FALSE;
            m_info.write_Adobe_marker = FALSE;
        }
        if (m_info.in_color_space == JCS_RGB) {
            const auto* sampling = std::find_if(std::begin(kSubsamplings), std::end(kSubsamplings),
                [flags](const Subsampling& s) { return HasFlag(flags, s.flag); });
            if (sampling != std::end(kSubsamplings)) {
                m_info.comp_info[0].h_samp_factor = sampling->horizontal;
                m_info.comp_info[0].v_samp_factor = sampling->vertical;
                for (int c = 1; c < 3; ++c) {
                    m_info.comp_info[c].h_samp_factor = 1;
                    m_info.comp_info[c].v_samp_factor = 1;
                }
            }
        }
        jpeg_set_quality(&m_info, QualityOf(flags), TRUE);
        jpeg_start_compress(&m_info, TRUE);
        if (!baseline)
            writeIccProfile(encoding.iccProfile);
        return true;
    }

    bool write(unsigned char* band, int rows)
    {
        const std::size_t rowBytes = std::size_t(m_info.image_width) * std::size_t(m_info.input_components);
        for (int row = 0; row < rows; ++row)
            m_rows[row] = band + std::size_t(row) * rowBytes;
        if (setjmp(m_error.jump))
            return false;
        int written = 0;
        while (written < rows) {
            const auto wrote = int(jpeg_write_scanlines(&m_info, m_rows + written, JDIMENSION(rows - written)));
            if (wrote <= 0)
                return false;
            written += wrote;
        }
        return true;
    }

    std::optional<QByteArray> finish()
    {
        if (setjmp(m_error.jump))
            return std::nullopt;
        jpeg_finish_compress(&m_info);
        return std::move(m_bytes);
    }

private:
    // Called after jpeg_start_compress, within start()'s jump point.
    void writeIccProfile(const QByteArray& profile)
    {
        const long size = long(profile.size());
        if (size == 0)
            return;
        // From the library's pool, which a jump back from an error also releases.
        auto* segment = static_cast<JOCTET*>((*m_info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&m_info),
            JPOOL_IMAGE, std::size_t(std::min(size, kIccBytesPerSegment) + kIccHeaderSize)));
        std::copy(std::begin(kIccSignature), std::end(kIccSignature), segment);
        for (long at = 0; at < size; at += kIccBytesPerSegment) {
            const long length = std::min(size - at, kIccBytesPerSegment);
            segment[12] = JOCTET(at / kIccBytesPerSegment + 1);
            segment[13] = JOCTET(size / kIccBytesPerSegment + 1);
            std::copy_n(profile.constData() + at, length, segment + kIccHeaderSize);
            jpeg_write_marker(&m_info, kIccMarker, segment, unsigned(length + kIccHeaderSize));
        }
    }

    jpeg_compress_struct m_info{};
    ErrorJump m_error{};
    ByteDestination m_destination{};
    QByteArray m_bytes;
    bool m_created = false;
    JSAMPROW m_rows[kBandRows] = {};
};

// The bands between the decoder's thread and the encoder's: a ring of kQueuedBands buffers.
// The decoder fills the one after the last filled, the encoder reads the oldest and gives
// it back; either side may end the exchange.
class BandQueue
{
public:
    explicit BandQueue(std::size_t bandBytes)
    {
        for (std::vector<unsigned char>& band : m_bands)
            band.resize(bandBytes);
    }

    // The decoder's next empty band; none once the encoder has given up.
    unsigned char* emptyBand()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_filled < kQueuedBands || m_abandoned; });
        return m_abandoned ? nullptr : m_bands[(m_oldest + m_filled) % kQueuedBands].data();
    }

    void push(int rows)
    {
        const std::lock_guard lock(m_lock);
        m_rows[(m_oldest + m_filled) % kQueuedBands] = rows;
        ++m_filled;
        m_changed.notify_all();
    }

    // The decoder is done: every row was read and the end of the input found, or not.
    void close(bool complete)
    {
        const std::lock_guard lock(m_lock);
        m_closed = true;
        m_complete = complete;
        m_changed.notify_all();
    }

    // The oldest filled band and its rows; none when the decoder closed the queue before
    // filling another.
    std::optional<std::pair<unsigned char*, int>> oldestBand()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_filled > 0 || m_closed; });
        if (m_filled == 0)
            return std::nullopt;
        return std::pair{m_bands[m_oldest].data(), m_rows[m_oldest]};
    }

    void giveBack()
    {
        const std::lock_guard lock(m_lock);
        m_oldest = (m_oldest + 1) % kQueuedBands;
        --m_filled;
        m_changed.notify_all();
    }

    void abandon()
    {
        const std::lock_guard lock(m_lock);
        m_abandoned = true;
        m_changed.notify_all();
    }

    bool complete()
    {
        const std::lock_guard lock(m_lock);
        return m_complete;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_bands[kQueuedBands];
    int m_rows[kQueuedBands] = {};
    int m_oldest = 0;
    int m_filled = 0;
    bool m_closed = false;
    bool m_complete = false;
    bool m_abandoned = false;
};

void DecodeIntoQueue(RowDecoder& decoder, BandQueue& queue)
{
    ClearUpperVectorState();
    while (!decoder.done()) {
        unsigned char* band = queue.emptyBand();
        if (!band) {
            queue.close(false);
            return;
        }
        const int rows = decoder.read(band);
        if (rows <= 0) {
            queue.close(false);
            return;
        }
        queue.push(rows);
    }
    queue.close(decoder.finish());
}

// Encodes the bands as they come; false, with the queue abandoned, when the encoder fails.
bool EncodeFromQueue(RowEncoder& encoder, BandQueue& queue)
{
    while (const auto band = queue.oldestBand()) {
        if (!encoder.write(band->first, band->second)) {
            queue.abandon();
            return false;
        }
        queue.giveBack();
    }
    return true;
}

} // namespace

std::optional<QByteArray> TranscodeJpegRows(std::span<const unsigned char> input,
    const JpegRowDecoding& decoding, const JpegRowEncoding& encoding, bool twoThreads)
{
    RowDecoder decoder;
    if (input.empty() || !decoder.start(input, decoding))
        return std::nullopt;
    RowEncoder encoder;
    if (!encoder.start(decoder.width(), decoder.height(), decoder.components(), encoding))
        return std::nullopt;
    const std::size_t bandBytes
        = std::size_t(decoder.width()) * std::size_t(decoder.components()) * std::size_t(kBandRows);

    if (twoThreads) {
        std::optional<BandQueue> queue;
        std::thread decodingThread;
        try {
            queue.emplace(bandBytes);
            decodingThread = std::thread([&decoder, &queue] { DecodeIntoQueue(decoder, *queue); });
        } catch (const std::system_error&) {
            queue.reset();
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        if (decodingThread.joinable()) {
            const bool written = EncodeFromQueue(encoder, *queue);
            decodingThread.join();
            if (!written || !queue->complete())
                return std::nullopt;
            return encoder.finish();
        }
    }

    // One thread: a band decoded, then encoded, in turn.
    std::vector<unsigned char> band;
    try {
        band.resize(bandBytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    while (!decoder.done()) {
        const int rows = decoder.read(band.data());
        if (rows <= 0 || !encoder.write(band.data(), rows))
            return std::nullopt;
    }
    if (!decoder.finish())
        return std::nullopt;
    return encoder.finish();
}
