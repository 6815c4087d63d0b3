#include "engine/carried_metadata_p.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Frees the containers in the code that made them: the program holds them without knowing them.
void DeleteData(CarriedMetadata::Data* data)
{
    delete data;
}

std::mutex g_xmpToolkitLock;

void LockXmpToolkit(void* lock, bool acquire)
{
    auto* mutex = static_cast<std::mutex*>(lock);
    if (acquire)
        mutex->lock();
    else
        mutex->unlock();
}

// The XMP of one sidecar; none when it is missing, not a plain file, larger than the XMP
// limit (then it is not read at all) or not an XMP packet.
std::optional<Exiv2::XmpData> ReadSidecar(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxXmpBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxXmpBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxXmpBytes)
        return std::nullopt;
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, std::string(bytes.constData(), std::size_t(bytes.size()))) != 0)
        return std::nullopt;
    return xmp;
}

// The input's own metadata; false when Exiv2 cannot read the file or finds nothing in it.
bool ReadEmbedded(const QString& inputPath, CarriedMetadata::Data& data)
{
    Exiv2::Image::AutoPtr image
        = Exiv2::ImageFactory::open(QFile::encodeName(inputPath).toStdString(), false);
    if (!image.get())
        return false;
    image->readMetadata();
    if (image->byteOrder() == Exiv2::bigEndian)
        data.byteOrder = Exiv2::bigEndian;
    data.exif = std::move(image->exifData());
    data.iptc = std::move(image->iptcData());
    if (std::int64_t(image->xmpPacket().size()) <= kMaxXmpBytes)
        data.xmp = std::move(image->xmpData());
    LeaveOutFalseExif(data.exif);
    LeaveOutLargeIptc(data.iptc);
    return !data.exif.empty() || !data.iptc.empty() || !data.xmp.empty();
}

} // namespace

CarriedMetadata::CarriedMetadata(std::unique_ptr<Data> data)
    : m_data(data.release(), DeleteData)
    , m_fromInput(m_data && m_data->fromInput)
    , m_hasAnything(m_data && (m_data->fromInput || !m_data->xmp.empty()))
{ }

void PrepareMetadataLibrary()
{
    static std::once_flag prepared;
    // The XMP toolkit's start-up is not safe on several threads; after it, namespaces that
    // packets bring are registered under this lock.
    std::call_once(prepared, [] {
        RouteExiv2Messages();
        Exiv2::XmpParser::initialize(LockXmpToolkit, &g_xmpToolkitLock);
    });
}

QStringList SidecarPathsOf(const QString& inputPath)
{
    const QFileInfo input(inputPath);
    const QString stem = input.path() + u'/' + input.completeBaseName();
    QStringList paths;
    for (const QString& base : {stem, inputPath}) {
        for (const char* extension : {".xmp", ".XMP"}) {
            const QString path = base + QLatin1String(extension);
            if (QFileInfo(path).isFile())
                paths.append(path);
        }
    }
    paths.removeDuplicates();
    return paths;
}

CarriedMetadata ReadCarriedMetadata(const QString& inputPath)
{
    PrepareMetadataLibrary();
    auto data = std::make_unique<CarriedMetadata::Data>();
    try {
        data->fromInput = ReadEmbedded(inputPath, *data);
    } catch (...) {
        // A file Exiv2 does not know or cannot parse keeps the decoder's metadata.
        data = std::make_unique<CarriedMetadata::Data>();
    }
    if (!data->fromInput)
        data = std::make_unique<CarriedMetadata::Data>();
    for (const QString& sidecar : SidecarPathsOf(inputPath)) {
        try {
            if (const std::optional<Exiv2::XmpData> xmp = ReadSidecar(sidecar))
                MergeXmpOver(data->xmp, *xmp);
        } catch (...) {
            // A sidecar that cannot be read adds nothing.
        }
    }
    LeaveOutFalseXmp(data->xmp);
    return CarriedMetadata(std::move(data));
}
