/*
 * Fills lookup tables of input extensions and output formats from two constant tables: the input
 * groups here and kOutputFormatRows. Each kind of entry is kept in a vector, in first-insertion
 * order, with a hash from extension to position. The accepted input list is derived from the input
 * entries filtered by family. The free functions either forward to the registry from AppRegistry
 * or search the output rows linearly by extension.
 */
#include "core/format_registry.h"

#include "core/same_name.h"
#include "core/setting_rows.h"

#include <QLatin1StringView>
#include <algorithm>

namespace {

// One group of input extensions that share a family and a description.
struct InputExtensionGroup
{
    // Several groups may share a family, as the wmf and apm groups do; every extension of a group
    // takes the group's family.
    std::string_view family;
    // Comma-separated with no spaces, because fill splits on ',' alone and a space would become
    // part of an extension.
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

// clang-format on

QString FromView(std::string_view text)
{
    // The size is passed explicitly, so the view need not be null-terminated.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLatin1StringView Latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

// Inserts `entry` under `key`, or overwrites the entry already there in place.
template <typename Entry>
void Upsert(std::vector<Entry>& entries, QHash<QString, qsizetype>& index, const QString& key, Entry entry)
{
    // A repeated key keeps its first position and only its value is replaced, so the vector never
    // holds duplicates. For example, adding "tif" twice leaves one entry at its original index,
    // holding the newer values.
    const auto found = index.constFind(key);
    if (found != index.constEnd()) {
        entries[size_t(*found)] = std::move(entry);
        return;
    }
    index.insert(key, qsizetype(entries.size()));
    entries.push_back(std::move(entry));
}

} // namespace

// Returns the first row whose extension matches exactly and case-sensitively, so callers must pass
// the extension in the case the rows use.
const OutputFormatRow* FindOutputFormatRow(QStringView extension)
{
    for (const OutputFormatRow& row : kOutputFormatRows) {
        if (extension == Latin1(row.extension))
            return &row;
    }
    return nullptr;
}

const OutputFormatRow* FindOutputFormatRow(OutputEncoder encoder, int32_t formatId)
{
    for (const OutputFormatRow& row : kOutputFormatRows) {
        if (row.encoder == encoder && row.format.value == formatId)
            return &row;
    }
    return nullptr;
}

const QStringList& OutputExtensions()
{
    // Built once, on the first call, from the rows' extensions; sort() orders them
    // case-sensitively.
    static const QStringList list = [] {
        QStringList extensions;
        for (const OutputFormatRow& row : kOutputFormatRows)
            extensions << FromView(row.extension);
        extensions.sort();
        return extensions;
    }();
    return list;
}

const QStringList& InputFamilies()
{
    static const QStringList list{"raw"};
    return list;
}

// The lookup is exact and case-sensitive. The returned pointer points into the vector, so a later
// fill or clear can invalidate it; the same holds for inputExtension below.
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

// Groups are visited in table order and each group's extension text is split on commas. An
// extension that appears in a later group overwrites its earlier entry in place.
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
        // Only the row's format value is kept, not its encoder, so formatId alone does not say
        // which library writes the entry.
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

// Families are visited in the given order, and within each family the entries in insertion order.
// Each match is followed by a comma, and the final comma is chopped before splitting. For example,
// {"raw"} gives "raw", "raw1", "raw2", "3fr" and so on, while an unknown family leaves the text
// empty.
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

// The row is looked up exactly as given, so an upper-case extension finds no row and gives 0.
// Otherwise the row computes the flags from the Output settings alone.
int32_t SaveFlagsFor(const QString& extension, const Settings& settings)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    return row ? row->saveFlags(settings.output) : 0;
}

const QualityRule* QualityRuleOf(const QString& extension)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    return row && row->quality.field ? &row->quality : nullptr;
}

bool QualityAccepted(const QString& extension, const Settings& settings)
{
    const QualityRule* rule = QualityRuleOf(extension);
    // The rule reads the member of settings.output that its field pointer names; with no rule, the
    // setting counts as accepted.
    return !rule || rule->accepts(settings.output.*(rule->field));
}

int32_t MaxOutputSideOf(const QString& extension)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    return row ? row->maxSide : 0;
}

std::vector<int> BppListOf(const QString& extension)
{
    std::vector<int> depths;
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    if (!row)
        return depths;
    // Each part is read with toInt, so a part that is not a number gives 0. For example,
    // "1,4,8,24" gives {1, 4, 8, 24}, and an empty list text gives {0}.
    for (const QString& part : FromView(row->bppList).split(QLatin1Char(',')))
        depths.push_back(part.toInt());
    return depths;
}

std::vector<int> BppChoicesOf(const QString& extension)
{
    std::vector<int> choices = BppListOf(extension);
    // The leading 0 stands for Auto and is added only for a known extension, so "8,24" gives {0,
    // 8, 24} and an unknown extension gives an empty vector rather than {0}.
    if (!choices.empty())
        choices.insert(choices.begin(), 0);
    return choices;
}

const int32_t* OutputBppSetting(const QString& extension, const Settings& settings)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    // Points at the member of the caller's `settings` that the row's bppField names, so the
    // pointer is valid only as long as `settings` is.
    return row ? &(settings.output.*(row->bppField)) : nullptr;
}

QString OutputFormatLabel(const QString& extension, bool withDescription)
{
    // The extension is upper-cased even when it is unknown, so "xyz" gives "XYZ". The description
    // is looked up with the extension as passed, in its original case.
    QString label = extension.toUpper();
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    if (withDescription && row)
        label += QLatin1String(" (") + FromView(row->description) + QLatin1Char(')');
    return label;
}

std::vector<std::string_view> OptionKeysOf(std::string_view section, const QString& owner)
{
    std::vector<std::string_view> keys;
    // The keys are views of the rows' own key texts and come back in the order RowsOwnedBy yields
    // them.
    for (const SettingRow* row : RowsOwnedBy(section, owner.toStdString()))
        keys.push_back(row->key);
    return keys;
}

bool IsOptionKeyOffered(std::string_view section, std::string_view key)
{
    const SettingRow* row = FindSettingRow(section, key);
    // A key without a row, or whose row has no owner, is always offered; only owned keys are
    // checked against a list.
    if (!row || row->owner.empty())
        return true;
    // Owners in the Input section are matched against the input families, and owners in any other
    // section against the output extensions; an owner missing from its list makes the key not
    // offered.
    const QStringList& owners = SameName(row->section, "Input") ? InputFamilies() : OutputExtensions();
    return owners.contains(FromView(row->owner));
}
