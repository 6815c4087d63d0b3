#include "core/format_registry.h"

#include <QLatin1StringView>
#include <algorithm>

namespace {

// One group of input extensions that share a family and a description.
struct InputExtensionGroup
{
    std::string_view family;
    std::string_view extensions;
    std::string_view description;
};

// clang-format off
// In the order the extensions are added; the accepted extensions keep this order.
constexpr InputExtensionGroup kInputExtensionGroups[] = {
    // family  extensions                                description
    { "bmp",  "bmp,rle,dib",                             "Windows or OS/2 Bitmap" },
    { "dds",  "dds",                                     "DirectDraw Surface File" },
    { "emf",  "emf,emz",                                 "Enhanced Metafile Format" },
    { "gif",  "gif",                                     "GIF File" },
    { "hdr",  "hdr,hdri",                                "High Dynamic Range File" },
    { "ico",  "ico",                                     "Windows Icon" },
    { "jpg",  "jpg,jpeg,jpe,jif",                        "JPEG File" },
    { "pcd",  "pcd,pcd1,pcds,ppcd",                      "Kodak PhotoCD File" },
    { "pcx",  "pcx",                                     "ZSoft Paintbrush File" },
    { "pic",  "pic,pict,pct",                            "Macintosh PICT" },
    { "png",  "png",                                     "Portable Network Graphics" },
    { "psd",  "psd",                                     "Adobe Photoshop File" },
    { "tga",  "tga,targa",                               "Truevision Targa" },
    { "tiff", "tiff,tif",                                "Tagged Image File Format" },
    { "wmf",  "wmf,wmz",                                 "Windows Metafile Format" },
    { "wmf",  "apm",                                     "Aldus Placeable Metafile" },
    { "raw",  "raw,raw1,raw2",                           "Camera RAW Image" },
    { "raw",  "3fr",                                     "Hasselblad Camera RAW Image" },
    { "raw",  "arw,sr2,srf",                             "Sony Camera RAW Image" },
    { "raw",  "bay",                                     "Casio Camera RAW Image" },
    { "raw",  "bmq",                                     "NuCore RAW Image" },
    { "raw",  "cap,iiq,eip",                             "Phase One Camera RAW Image" },
    { "raw",  "cine",                                    "Phantom RAW Image" },
    { "raw",  "cr2,crw",                                 "Canon Camera RAW Image" },
    { "raw",  "cs1",                                     "Capture Shop RAW Image" },
    { "raw",  "dc2,dcr,drf,dsc,k25,kc2,kdc,dcs",         "Kodak Camera RAW Image" },
    { "raw",  "dng",                                     "Adobe Digital Negative Image" },
    { "raw",  "erf",                                     "Epson Camera RAW Image" },
    { "raw",  "fff",                                     "Imacon Camera RAW Image" },
    { "raw",  "ia,sti",                                  "Sinar RAW Image" },
    { "raw",  "mdc,mrw",                                 "Minolta Camera RAW Image" },
    { "raw",  "mef,mos",                                 "Mamiya Camera RAW Image" },
    { "raw",  "nef,nrw",                                 "Nikon Camera RAW Image" },
    { "raw",  "orf",                                     "Olympus Camera RAW Image" },
    { "raw",  "pef,ptx",                                 "Pentax Camera RAW Image" },
    { "raw",  "pxn",                                     "Logitech Camera RAW Image" },
    { "raw",  "qtk",                                     "Apple Quicktake Camera RAW Image" },
    { "raw",  "raf",                                     "Fuji Camera RAW Image" },
    { "raw",  "rdc",                                     "Digital Foto Maker RAW Image" },
    { "raw",  "rw2",                                     "Panasonic Camera RAW Image" },
    { "raw",  "rwz",                                     "Rawzor Camera RAW Image" },
    { "raw",  "x3f",                                     "Sigma Camera RAW Image" },
    { "raw",  "ari",                                     "ARRI RAW Image" },
    { "raw",  "r3d",                                     "RED RAW Image" },
    { "raw",  "rwl",                                     "Leica Camera RAW Image" },
};

// One Settings key that belongs to an input family or an output format.
struct OptionKey
{
    std::string_view section;
    std::string_view owner;
    std::string_view key;
};

// Grouped by owner, each owner's keys in the order the configuration file writes them.
constexpr OptionKey kOptionKeys[] = {
    // section   owner    key
    { "Input",  "dds",   "DDS Load As" },
    { "Input",  "gif",   "GIF Frame Loading" },
    { "Input",  "ico",   "ICO Frame Loading" },
    { "Input",  "psd",   "PSD Color Mode" },
    { "Input",  "raw",   "RAW Load As" },
    { "Input",  "raw",   "RAW Header Size" },
    { "Input",  "raw",   "RAW Image Width" },
    { "Input",  "raw",   "RAW Image Height" },
    { "Input",  "raw",   "RAW Tone Mapping" },
    { "Input",  "tiff",  "TIFF Frame Loading" },
    { "Output", "bmp",   "BMP BPP" },
    { "Output", "bmp",   "BMP Compression" },
    { "Output", "bmp",   "BMP Color Table" },
    { "Output", "dds",   "DDS BPP" },
    { "Output", "exr",   "EXR BPP" },
    { "Output", "exr",   "EXR Compression" },
    { "Output", "gif",   "GIF BPP" },
    { "Output", "hdr",   "HDR BPP" },
    { "Output", "ico",   "ICO BPP" },
    { "Output", "j2k",   "J2K BPP" },
    { "Output", "jng",   "JNG BPP" },
    { "Output", "jp2",   "JP2 BPP" },
    { "Output", "jpg",   "JPG BPP" },
    { "Output", "jpg",   "JPG Quality" },
    { "Output", "jpg",   "JPG Chroma" },
    { "Output", "jpg",   "JPG Save As" },
    { "Output", "jxr",   "JXR BPP" },
    { "Output", "pbm",   "PBM BPP" },
    { "Output", "pcx",   "PCX BPP" },
    { "Output", "pfm",   "PFM BPP" },
    { "Output", "pgm",   "PGM BPP" },
    { "Output", "png",   "PNG BPP" },
    { "Output", "png",   "PNG Compression" },
    { "Output", "png",   "PNG Interlaced" },
    { "Output", "ppm",   "PPM BPP" },
    { "Output", "psd",   "PSD BPP" },
    { "Output", "tga",   "TGA BPP" },
    { "Output", "tga",   "TGA Compression" },
    { "Output", "tiff",  "TIFF BPP" },
    { "Output", "tiff",  "TIFF Compression" },
    { "Output", "tiff",  "TIFF Color Mode" },
    { "Output", "wbmp",  "WBMP BPP" },
    { "Output", "webp",  "WEBP BPP" },
    { "Output", "webp",  "WEBP Quality" },
    { "Output", "xpm",   "XPM BPP" },
};
// clang-format on

QString FromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLatin1StringView Latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

bool SameName(std::string_view a, std::string_view b)
{
    return Latin1(a).compare(Latin1(b), Qt::CaseInsensitive) == 0;
}

const OutputFormatRow* FindOutputRow(const QString& extension)
{
    for (const OutputFormatRow& row : kOutputFormatRows) {
        if (extension == Latin1(row.extension))
            return &row;
    }
    return nullptr;
}

// The flag of `choice` in `table`; 0 for a choice the table does not list.
int32_t FlagOf(std::span<const SaveFlagChoice> table, int32_t choice)
{
    for (const SaveFlagChoice& row : table) {
        if (row.choice == choice)
            return row.flag.value;
    }
    return 0;
}

// Inserts `entry` under `key`, or overwrites the entry already there in place.
template <typename Entry>
void Upsert(std::vector<Entry>& entries, QHash<QString, qsizetype>& index, const QString& key, Entry entry)
{
    const auto found = index.constFind(key);
    if (found != index.constEnd()) {
        entries[size_t(*found)] = std::move(entry);
        return;
    }
    index.insert(key, qsizetype(entries.size()));
    entries.push_back(std::move(entry));
}

} // namespace

const QStringList& OutputExtensions()
{
    static const QStringList list{"bmp", "dds", "exr", "gif", "hdr", "ico", "j2k", "jng", "jp2", "jpg", "jxr",
        "pbm", "pcx", "pfm", "pgm", "png", "ppm", "psd", "tga", "tiff", "wbmp", "webp", "xpm"};
    return list;
}

const QStringList& InputFamilies()
{
    static const QStringList list{"raw"};
    return list;
}

const OutputFormatEntry* FormatRegistry::outputFormat(const QString& extension) const
{
    const auto found = m_outputIndex.constFind(extension);
    return found == m_outputIndex.constEnd() ? nullptr : &m_outputFormats[size_t(*found)];
}

const InputExtensionEntry* FormatRegistry::inputExtension(const QString& extension) const
{
    const auto found = m_inputIndex.constFind(extension);
    return found == m_inputIndex.constEnd() ? nullptr : &m_inputExtensions[size_t(*found)];
}

void FormatRegistry::fill()
{
    for (const InputExtensionGroup& group : kInputExtensionGroups) {
        const QString family = FromView(group.family);
        const QString description = FromView(group.description);
        for (const QString& extension : FromView(group.extensions).split(QLatin1Char(',')))
            Upsert(m_inputExtensions, m_inputIndex, extension,
                InputExtensionEntry{extension, family, description});
    }
    for (const OutputFormatRow& row : kOutputFormatRows) {
        const QString extension = FromView(row.extension);
        Upsert(m_outputFormats, m_outputIndex, extension,
            OutputFormatEntry{row.format.value, extension, FromView(row.description), FromView(row.bppList)});
    }
}

void FormatRegistry::clear()
{
    m_outputFormats.clear();
    m_inputExtensions.clear();
    m_outputIndex.clear();
    m_inputIndex.clear();
    m_accepted = QStringList{QString()};
}

void FormatRegistry::buildAcceptedInputExtensions()
{
    buildAcceptedInputExtensions(InputFamilies());
}

void FormatRegistry::buildAcceptedInputExtensions(const QStringList& families)
{
    QString text;
    for (const QString& family : families) {
        for (const InputExtensionEntry& entry : m_inputExtensions) {
            if (entry.family == family)
                text += entry.extension + QLatin1Char(',');
        }
    }
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    // Splitting an empty text gives one empty element, which readers rely on.
    m_accepted = text.split(QLatin1Char(','));
}

FormatRegistry& AppRegistry()
{
    static FormatRegistry registry;
    return registry;
}

void FillFormatRegistry()
{
    AppRegistry().fill();
}

void BuildAcceptedInputExtensions()
{
    AppRegistry().buildAcceptedInputExtensions();
}

const QStringList& AcceptedInputExtensions()
{
    return AppRegistry().acceptedInputExtensions();
}

int32_t SaveFlagsFor(const QString& extension, const Settings& settings)
{
    const OutputSettings& out = settings.output;
    if (extension == u"bmp")
        return FlagOf(kBmpCompressionFlags, out.bmpCompression);
    if (extension == u"exr")
        return FlagOf(kExrCompressionFlags, out.exrCompression);
    if (extension == u"jpg") {
        // The library reads the low seven bits as the quality and the bits above as
        // other flags, so a number outside 1..100 is left out rather than passed on:
        // 0 then asks for the library's default quality.
        const int32_t quality = out.jpgQuality >= 1 && out.jpgQuality <= 100 ? out.jpgQuality : 0;
        return quality | FlagOf(kJpgChromaFlags, out.jpgChroma) | FlagOf(kJpgSaveAsFlags, out.jpgSaveAs);
    }
    if (extension == u"jxr")
        return kJxrLosslessFlag.value;
    if (extension == u"png")
        return FlagOf(kPngCompressionFlags, out.pngCompression)
            | (out.pngInterlaced != 0 ? kPngInterlacedFlag.value : 0);
    if (extension == u"tga")
        return FlagOf(kTgaCompressionFlags, out.tgaCompression);
    if (extension == u"tiff")
        return FlagOf(kTiffCompressionFlags, out.tiffCompression)
            | FlagOf(kTiffColorModeFlags, out.tiffColorMode);
    if (extension == u"webp") {
        if (out.webpQuality == 100)
            return kWebpLosslessFlag.value;
        return out.webpQuality >= 1 && out.webpQuality <= 99 ? out.webpQuality : 0;
    }
    return 0;
}

std::vector<int> BppListOf(const QString& extension)
{
    std::vector<int> depths;
    const OutputFormatRow* row = FindOutputRow(extension);
    if (!row)
        return depths;
    for (const QString& part : FromView(row->bppList).split(QLatin1Char(',')))
        depths.push_back(part.toInt());
    return depths;
}

std::vector<int> BppChoicesOf(const QString& extension)
{
    std::vector<int> choices = BppListOf(extension);
    if (!choices.empty())
        choices.insert(choices.begin(), 0);
    return choices;
}

const int32_t* OutputBppSetting(const QString& extension, const Settings& settings)
{
    const OutputFormatRow* row = FindOutputRow(extension);
    return row ? &(settings.output.*(row->bppField)) : nullptr;
}

QString OutputFormatLabel(const QString& extension, bool withDescription)
{
    QString label = extension.toUpper();
    const OutputFormatRow* row = FindOutputRow(extension);
    if (withDescription && row)
        label += QLatin1String(" (") + FromView(row->description) + QLatin1Char(')');
    return label;
}

std::vector<std::string_view> OptionKeysOf(std::string_view section, const QString& owner)
{
    std::vector<std::string_view> keys;
    for (const OptionKey& row : kOptionKeys) {
        if (SameName(row.section, section) && owner == Latin1(row.owner))
            keys.push_back(row.key);
    }
    return keys;
}

bool IsOptionKeyOffered(std::string_view section, std::string_view key)
{
    for (const OptionKey& row : kOptionKeys) {
        if (!SameName(row.section, section) || !SameName(row.key, key))
            continue;
        const QStringList& owners = SameName(row.section, "Input") ? InputFamilies() : OutputExtensions();
        return owners.contains(FromView(row.owner));
    }
    return true;
}
