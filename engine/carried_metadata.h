#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>

// The most bytes of XMP an input or a sidecar may bring; a larger packet is left out, and a
// larger sidecar is not read at all.
inline constexpr std::int64_t kMaxXmpBytes = std::int64_t(1) << 20;
// The largest single Exif or IPTC value carried over. Camera values are a few kilobytes; the
// larger ones are previews and the raw file's private data.
inline constexpr std::int64_t kMaxMetadataValueBytes = std::int64_t(64) << 10;

// The Exif, IPTC and XMP of one input on their way to its outputs, read once per file beside
// the decode. Empty when Exiv2 could not read the input and there is no sidecar: the output
// then keeps what the decoder handed over, as it always has. The containers are Exiv2's and
// live in the metadata module (metadata_module.h); the program holds them by an opaque
// pointer with the module's own deleter, and sees only the two answers taken when they were read.
class CarriedMetadata
{
public:
    struct Data; // the Exiv2 containers; private to the metadata code
    using DataDeleter = void (*)(Data*);

    CarriedMetadata();
    explicit CarriedMetadata(std::unique_ptr<Data> data); // the metadata code's alone
    ~CarriedMetadata();
    CarriedMetadata(CarriedMetadata&&) noexcept;
    CarriedMetadata& operator=(CarriedMetadata&&) noexcept;

    // True when Exiv2 read the input's own metadata: it then replaces the decoder's.
    bool replacesDecoderMetadata() const { return m_fromInput; }
    // True when there is anything to write: the input's metadata or a sidecar's XMP.
    bool hasAnything() const { return m_hasAnything; }

    const Data* data() const { return m_data.get(); }
    Data* data() { return m_data.get(); }

private:
    std::unique_ptr<Data, DataDeleter> m_data;
    bool m_fromInput = false;
    bool m_hasAnything = false;
};

// Makes the metadata library ready for use on several threads at once; done once per process,
// on the first call, under a lock that the other threads wait on. Every function below calls it.
void PrepareMetadataLibrary();

// The XMP sidecars of a raw file that exist beside it, in the order they are merged (a later
// one wins): "IMG_0001.xmp", then "IMG_0001.CR2.xmp" (as darktable and digiKam name them),
// each also with the extension in capitals.
QStringList SidecarPathsOf(const QString& inputPath);

// Reads the metadata of `inputPath` with Exiv2 and merges the XMP of its sidecars over the
// embedded XMP. Never fails: what cannot be read, or is over the limits above, is left out,
// and without it the result is empty. Leaves out what no output may carry: thumbnails and
// previews, the raw file's image-structure fields, maker notes Exiv2 cannot rewrite, and the
// raw developers' settings.
CarriedMetadata ReadCarriedMetadata(const QString& inputPath);

// What an output is: its extension (a key of the format rows) and its pixel size.
struct MetadataTarget
{
    QString extension;
    int width = 0;
    int height = 0;
};

// `encoded` (the bytes of a finished output) with `metadata` written in, for the formats whose
// row says they carry it; `encoded` unchanged for the others, for empty metadata, and when Exiv2
// cannot write it. What the output now makes false is mended: Orientation 1, the output's pixel
// size, Software the product title, ColorSpace sRGB. Exif that a JPEG cannot hold is left out of
// it, and the rest goes in.
QByteArray WriteCarriedMetadata(
    QByteArray encoded, CarriedMetadata metadata, const MetadataTarget& target);
