/*
 * Checks the format registry and the lookups built on it: the output formats and input extensions
 * it holds once filled, the accepted-extension list built from input families, and the bit-depth,
 * label, option-key, save-flag, quality and size lookups keyed by output extension. A compile-time
 * table of the imaging libraries' own constants is compared against every numeric constant the
 * registry tables carry, so a wrong value fails the build rather than a test. Most tests use a
 * private FormatRegistry made by fill and then buildAcceptedInputExtensions. A few go through the
 * process-wide registry and input list, and those empty the list around their work. Extension
 * lookups are case-sensitive throughout, and the tests pin that upper-case and alias keys find
 * nothing.
 */
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/settings_fields.h"
#include "tests/support/temp_folder.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The library's own value of every constant the registry writes out as a number.
struct KnownConstant
{
    // The header's spelling, as the macro below stringizes it.
    std::string_view name;
    // Widened to long long so enum values and integer macros from both libraries compare as one
    // type.
    long long value;
};

// Stringizes the argument for the name and takes the value from the same token, so a row can never
// pair one constant's name with another's value.
#define PW_KNOWN(constant)                                                                                   \
    KnownConstant                                                                                            \
    {                                                                                                        \
#constant, static_cast < long long>(constant)                                                        \
    }

// clang-format off
constexpr KnownConstant kKnownConstants[] = {
    PW_KNOWN(FIF_BMP), PW_KNOWN(FIF_ICO), PW_KNOWN(FIF_JPEG), PW_KNOWN(FIF_JNG), PW_KNOWN(FIF_PBM),
    PW_KNOWN(FIF_PGM), PW_KNOWN(FIF_PNG), PW_KNOWN(FIF_PPM), PW_KNOWN(FIF_TARGA), PW_KNOWN(FIF_TIFF),
    PW_KNOWN(FIF_WBMP), PW_KNOWN(FIF_XPM), PW_KNOWN(FIF_GIF), PW_KNOWN(FIF_HDR), PW_KNOWN(FIF_EXR),
    PW_KNOWN(FIF_J2K), PW_KNOWN(FIF_JP2), PW_KNOWN(FIF_PFM), PW_KNOWN(FIF_WEBP), PW_KNOWN(FIF_JXR),
    PW_KNOWN(IL_PSD), PW_KNOWN(IL_DDS), PW_KNOWN(IL_PCX),
    PW_KNOWN(BMP_SAVE_RLE),
    PW_KNOWN(EXR_NONE), PW_KNOWN(EXR_ZIP), PW_KNOWN(EXR_PIZ), PW_KNOWN(EXR_PXR24), PW_KNOWN(EXR_B44),
    PW_KNOWN(JPEG_SUBSAMPLING_444), PW_KNOWN(JPEG_SUBSAMPLING_422), PW_KNOWN(JPEG_SUBSAMPLING_420),
    PW_KNOWN(JPEG_SUBSAMPLING_411), PW_KNOWN(JPEG_BASELINE), PW_KNOWN(JPEG_OPTIMIZE), PW_KNOWN(JPEG_PROGRESSIVE),
    PW_KNOWN(JXR_LOSSLESS),
    PW_KNOWN(PNG_Z_NO_COMPRESSION), PW_KNOWN(PNG_Z_BEST_SPEED), PW_KNOWN(PNG_Z_DEFAULT_COMPRESSION),
    PW_KNOWN(PNG_Z_BEST_COMPRESSION), PW_KNOWN(PNG_INTERLACED),
    PW_KNOWN(TARGA_SAVE_RLE),
    PW_KNOWN(TIFF_NONE), PW_KNOWN(TIFF_CCITTFAX3), PW_KNOWN(TIFF_CCITTFAX4), PW_KNOWN(TIFF_PACKBITS),
    PW_KNOWN(TIFF_DEFLATE), PW_KNOWN(TIFF_ADOBE_DEFLATE), PW_KNOWN(TIFF_LZW), PW_KNOWN(TIFF_JPEG),
    PW_KNOWN(TIFF_LOGLUV), PW_KNOWN(TIFF_CMYK),
    PW_KNOWN(WEBP_LOSSLESS),
};
// clang-format on

#undef PW_KNOWN

// True when the header knows the constant by that name and gives it the same value;
// a name the header does not define fails too.
constexpr bool MatchesLibrary(const LibraryConstant& constant)
{
    // Linear search over the table. Each name appears in it once, so the first row with a matching
    // name decides.
    for (const KnownConstant& known : kKnownConstants) {
        if (known.name == constant.name)
            return known.value == constant.value;
    }
    // An unknown name counts as a mismatch, so a misspelt name in a registry table fails instead
    // of being skipped.
    return false;
}

// True only when every row's flag matches; an empty table passes, as all_of does on an empty
// range.
constexpr bool ChoicesMatchLibrary(std::span<const SaveFlagChoice> table)
{
    return std::ranges::all_of(table, [](const SaveFlagChoice& row) { return MatchesLibrary(row.flag); });
}

// MatchesLibrary is constexpr, so each static_assert runs at compile time and a drifted value
// stops the build.
static_assert(std::ranges::all_of(
    kOutputFormatRows, [](const OutputFormatRow& row) { return MatchesLibrary(row.format); }));
static_assert(ChoicesMatchLibrary(kBmpCompressionFlags));
static_assert(ChoicesMatchLibrary(kExrCompressionFlags));
static_assert(ChoicesMatchLibrary(kJpgChromaFlags));
static_assert(ChoicesMatchLibrary(kJpgSaveAsFlags));
static_assert(ChoicesMatchLibrary(kPngCompressionFlags));
static_assert(ChoicesMatchLibrary(kTgaCompressionFlags));
static_assert(ChoicesMatchLibrary(kTiffCompressionFlags));
static_assert(ChoicesMatchLibrary(kTiffColorModeFlags));
// The single on/off flags stand outside the choice tables, so they are checked one by one.
static_assert(MatchesLibrary(kPngInterlacedFlag));
static_assert(MatchesLibrary(kWebpLosslessFlag));
static_assert(MatchesLibrary(kJxrLosslessFlag));

// The checks above are only worth something if a wrong row fails them.
static_assert(!MatchesLibrary({0x81000, "JPEG_SUBSAMPLING_444"}));
// A misspelt name fails whatever value it carries, because it is not in the table at all.
static_assert(!MatchesLibrary({0x0100, "WEBP_LOSSLES"}));
// The true value under the right name passes, which shows the two checks above fail on the value
// and on the name, not for another reason; it also pins JPEG_SUBSAMPLING_444 at 0x10000, used in
// the save-flag sums below.
static_assert(MatchesLibrary({0x10000, "JPEG_SUBSAMPLING_444"}));

// A registry filled and built the way start-up and the job reset do it.
FormatRegistry FilledRegistry()
{
    FormatRegistry registry;
    registry.fill();
    // Must come after fill: built on an empty registry, the accepted list stays one empty element.
    registry.buildAcceptedInputExtensions();
    return registry;
}

// Joins with bare commas and no spaces, so the result compares directly with a stored bppList text
// such as "8,24"; an empty vector gives an empty string.
QString Joined(const std::vector<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(u',');
}

} // namespace

TEST(FormatRegistry, OutputExtensionsAreOfferedAlphabeticallyFromBmpToXpm)
{
    const QStringList& extensions = OutputExtensions();
    // 23 output formats: twenty FreeImage ones and three DevIL ones.
    ASSERT_EQ(extensions.size(), 23);
    EXPECT_EQ(extensions.front(), "bmp");
    EXPECT_EQ(extensions.back(), "xpm");
    // The format boxes put JPG in row 9.
    EXPECT_EQ(extensions.indexOf("jpg"), 9);
    // adjacent_find with greater_equal finds the first neighbouring pair that does not strictly
    // rise; finding none proves the list is sorted and free of repeats.
    EXPECT_TRUE(std::adjacent_find(extensions.begin(), extensions.end(), std::greater_equal<QString>())
        == extensions.end());

    const FormatRegistry registry = FilledRegistry();
    for (const QString& extension : extensions) {
        SCOPED_TRACE(extension.toStdString());
        EXPECT_NE(registry.outputFormat(extension), nullptr);
    }
    // With 23 distinct names each found and the same count of registry entries, the list and the
    // registry hold exactly the same formats.
    EXPECT_EQ(registry.outputFormats().size(), size_t(extensions.size()));
}

TEST(FormatRegistry, InputFamiliesHoldRawOnly)
{
    // The family list holds raw and nothing else.
    EXPECT_EQ(InputFamilies(), QStringList{"raw"});
}

TEST(FormatRegistry, OutputFormatsAreAddedFreeImageFirstThenDevil)
{
    const FormatRegistry registry = FilledRegistry();
    // Registry order is insertion order, not alphabetical: the FreeImage formats sit at 0 to 19
    // and the DevIL ones at 20 to 22, while OutputExtensions above is sorted.
    const std::vector<OutputFormatEntry>& formats = registry.outputFormats();
    ASSERT_EQ(formats.size(), 23u);
    EXPECT_EQ(formats[0].extension, "bmp");
    EXPECT_EQ(formats[19].extension, "xpm");
    EXPECT_EQ(formats[20].extension, "psd");
    EXPECT_EQ(formats[21].extension, "dds");
    EXPECT_EQ(formats[22].extension, "pcx");
}

TEST(FormatRegistry, OutputLookupByExactLowerCaseKey)
{
    struct Case
    {
        const char* extension;
        bool found;
        int formatId;
        const char* description;
        const char* bppList;
    };
    // clang-format off
    const Case cases[] = {
        // extension  found  formatId   description                   bppList
        { "jpg",      true,  FIF_JPEG,  "JPEG File Format",           "8,24" },
        { "tiff",     true,  FIF_TIFF,  "Tagged Image File Format",   "1,4,8,24,32,48,96" },
        { "tga",      true,  FIF_TARGA, "Truevision Targa",           "8,16,24,32" },
        { "pbm",      true,  FIF_PBM,   "Portable Bitmap",            "1" },
        { "jxr",      true,  FIF_JXR,   "JPEG XR Image Format",       "1,8,16,24,32,48,96" },
        { "psd",      true,  IL_PSD,    "Adobe Photoshop",            "32" },
        { "dds",      true,  IL_DDS,    "DirectDraw Surface",         "32" },
        { "pcx",      true,  IL_PCX,    "ZSoft Paintbrush",           "24" },
        { "JPG",      false, 0,         "",                           "" },
        { "jpeg",     false, 0,         "",                           "" },
        { "tif",      false, 0,         "",                           "" },
        { "",         false, 0,         "",                           "" },
    };
    // clang-format on
    const FormatRegistry registry = FilledRegistry();
    // Each row is one lookup. The upper-case, alias and empty keys must all miss, because output
    // keys are one exact lower-case name per format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const OutputFormatEntry* entry = registry.outputFormat(c.extension);
        // ASSERT stops the test at the first presence mismatch, so a missing entry is never
        // dereferenced below.
        ASSERT_EQ(entry != nullptr, c.found);
        if (!entry)
            continue;
        EXPECT_EQ(entry->extension, c.extension);
        EXPECT_EQ(entry->formatId, c.formatId);
        EXPECT_EQ(entry->description, c.description);
        // bppList is compared as stored text, commas and all.
        EXPECT_EQ(entry->bppList, c.bppList);
    }
}

TEST(FormatRegistry, InputLookupGivesFamilyAndDescription)
{
    struct Case
    {
        const char* extension;
        const char* family; // nullptr: not registered
        const char* description;
    };
    // clang-format off
    const Case cases[] = {
        // extension  family   description
        { "bmp",      "bmp",   "Windows or OS/2 Bitmap" },
        { "dib",      "bmp",   "Windows or OS/2 Bitmap" },
        { "dds",      "dds",   "DirectDraw Surface File" },
        { "jpeg",     "jpg",   "JPEG File" },
        { "tif",      "tiff",  "Tagged Image File Format" },
        { "wmz",      "wmf",   "Windows Metafile Format" },
        { "apm",      "wmf",   "Aldus Placeable Metafile" },
        { "raw2",     "raw",   "Camera RAW Image" },
        { "cr2",      "raw",   "Canon Camera RAW Image" },
        { "dcs",      "raw",   "Kodak Camera RAW Image" },
        { "x3f",      "raw",   "Sigma Camera RAW Image" },
        { "rwl",      "raw",   "Leica Camera RAW Image" },
        { "CR2",      nullptr, nullptr },
        { ".cr2",     nullptr, nullptr },
        { "jxr",      nullptr, nullptr },
        { "",         nullptr, nullptr },
    };
    // clang-format on
    const FormatRegistry registry = FilledRegistry();
    // 79 input extensions across the 16 families counted below. Several extensions share a family:
    // bmp and dib both give bmp, and wmf, wmz and apm all give wmf.
    EXPECT_EQ(registry.inputExtensions().size(), 79u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const InputExtensionEntry* entry = registry.inputExtension(c.extension);
        // A null family in the row means the key must miss: upper case, a leading dot, a format
        // that is only an output such as jxr, or the empty string.
        ASSERT_EQ(entry != nullptr, c.family != nullptr);
        if (!entry)
            continue;
        EXPECT_EQ(entry->extension, c.extension);
        EXPECT_EQ(entry->family, c.family);
        EXPECT_EQ(entry->description, c.description);
    }

    // The set collapses repeated families, leaving one element per distinct family.
    std::set<QString> families;
    for (const InputExtensionEntry& entry : registry.inputExtensions())
        families.insert(entry.family);
    EXPECT_EQ(families.size(), 16u);
}

TEST(FormatRegistry, AcceptedExtensionsAreTheRawFamilyAndTheScanTakesEachOfThem)
{
    const FormatRegistry registry = FilledRegistry();
    QStringList raw;
    for (const InputExtensionEntry& entry : registry.inputExtensions()) {
        // Collects the raw family's extensions in registry order. The accepted list must equal it
        // element for element, because QStringList comparison is ordered.
        if (entry.family == u"raw")
            raw << entry.extension;
    }
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(registry.acceptedInputExtensions(), raw);

    // A folder with one photograph of every accepted extension and a few of other families.
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    AppInputList().clear();
    const TempFolder folder;
    for (const QString& extension : raw)
        folder.write("photo." + extension, "x");
    // Files of other families, and one with no extension at all, must be left out of the count.
    for (const char* other : {"photo.jpg", "photo.png", "photo.tif", "photo.jxr", "photo"})
        folder.write(other, "x");
    // One file per accepted extension, so the count equals the number of raw extensions, which is
    // 48 after a default build.
    EXPECT_EQ(ScanFolderTree(folder.path()), raw.size());
    for (const QString& extension : raw) {
        SCOPED_TRACE(extension.toStdString());
        EXPECT_TRUE(IsAcceptedExtension(extension));
    }
    // IsAcceptedExtension compares exactly: upper-case CR2 and the empty extension are both
    // refused.
    for (const char* extension : {"jpg", "png", "tif", "CR2", ""})
        EXPECT_FALSE(IsAcceptedExtension(extension)) << extension;
    // Emptied again so the process-wide list does not carry these files into other tests.
    AppInputList().clear();
}

TEST(FormatRegistry, AcceptedExtensionsFollowTheFamilyList)
{
    struct Case
    {
        QStringList families;
        QStringList expected;
    };
    // Results list families in the order given and, within a family, extensions in registry order.
    // An empty, unknown or wrong-case family list leaves the single empty element.
    const Case cases[] = {
        {{"wmf"}, {"wmf", "wmz", "apm"}},
        {{"tiff", "jpg"}, {"tiff", "tif", "jpg", "jpeg", "jpe", "jif"}},
        {{}, {QString()}},
        {{"nope"}, {QString()}},
        {{"RAW"}, {QString()}},
    };
    FormatRegistry registry;
    registry.fill();
    // One registry is rebuilt for every row, so each build replaces the list; the second row's
    // result holds no wmf entry from the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.families.join(u',').toStdString());
        registry.buildAcceptedInputExtensions(c.families);
        EXPECT_EQ(registry.acceptedInputExtensions(), c.expected);
    }
}

TEST(FormatRegistry, AcceptedExtensionsHoldOneEmptyElementUntilBuilt)
{
    FormatRegistry registry;
    // Before anything is filled, the accepted list holds one empty string; it is not an empty
    // list.
    EXPECT_EQ(registry.acceptedInputExtensions(), QStringList{QString()});
    registry.buildAcceptedInputExtensions();
    EXPECT_EQ(registry.acceptedInputExtensions(), QStringList{QString()}) << "nothing filled yet";

    registry.fill();
    registry.buildAcceptedInputExtensions();
    // 48 is the raw family's extension count, the same figure the process-wide test below finds.
    EXPECT_EQ(registry.acceptedInputExtensions().size(), 48);
    // clear empties both tables and returns the accepted list to its unbuilt form.
    registry.clear();
    EXPECT_EQ(registry.acceptedInputExtensions(), QStringList{QString()});
    EXPECT_EQ(registry.inputExtension("cr2"), nullptr);
    EXPECT_EQ(registry.outputFormat("jpg"), nullptr);
}

TEST(FormatRegistry, FillingAndBuildingAgainChangeNothing)
{
    FormatRegistry registry = FilledRegistry();
    const QStringList accepted = registry.acceptedInputExtensions();
    const std::vector<OutputFormatEntry> outputs = registry.outputFormats();
    const std::vector<InputExtensionEntry> inputs = registry.inputExtensions();

    // A second fill must not append. Sizes and each entry's fields are compared one by one against
    // the copies taken above.
    registry.fill();
    registry.buildAcceptedInputExtensions();
    // Building twice in a row must give the same list as building once.
    registry.buildAcceptedInputExtensions();

    EXPECT_EQ(registry.acceptedInputExtensions(), accepted);
    ASSERT_EQ(registry.outputFormats().size(), outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i].extension.toStdString());
        EXPECT_EQ(registry.outputFormats()[i].extension, outputs[i].extension);
        EXPECT_EQ(registry.outputFormats()[i].formatId, outputs[i].formatId);
        EXPECT_EQ(registry.outputFormats()[i].bppList, outputs[i].bppList);
    }
    ASSERT_EQ(registry.inputExtensions().size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].extension.toStdString());
        EXPECT_EQ(registry.inputExtensions()[i].extension, inputs[i].extension);
        EXPECT_EQ(registry.inputExtensions()[i].family, inputs[i].family);
    }
}

TEST(FormatRegistry, ProcessWideRegistryAcceptsRawAfterFillAndBuild)
{
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    // Repeating both calls on the process-wide registry must leave its counts where a single call
    // puts them.
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    EXPECT_EQ(AcceptedInputExtensions().size(), 48);
    EXPECT_EQ(AppRegistry().outputFormats().size(), 23u);
    EXPECT_EQ(AppRegistry().inputExtensions().size(), 79u);
    ASSERT_NE(AppRegistry().outputFormat("jpg"), nullptr);
    EXPECT_EQ(AppRegistry().outputFormat("jpg")->formatId, FIF_JPEG);
}

TEST(FormatRegistry, BitDepthListsAsNumbers)
{
    struct Case
    {
        const char* extension;
        std::vector<int> depths;
    };
    const Case cases[] = {
        {"jpg", {8, 24}},
        {"bmp", {1, 4, 8, 16, 24, 32}},
        {"jxr", {1, 8, 16, 24, 32, 48, 96}},
        {"exr", {96}},
        {"pcx", {24}},
        {"JPG", {}},
        {"jpeg", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // BppListOf parses the format's bppList text into numbers. An unknown or wrong-case
        // extension gives an empty vector rather than an error.
        EXPECT_EQ(BppListOf(c.extension), c.depths);
    }
}

TEST(FormatRegistry, EveryBitDepthListIsAscendingAndMatchesItsEntry)
{
    // Every depth that any listed format offers must be one of these eight.
    const std::set<int> depthsFreeImageWrites{1, 4, 8, 16, 24, 32, 48, 96};
    const FormatRegistry registry = FilledRegistry();
    for (const QString& extension : OutputExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        const std::vector<int> depths = BppListOf(extension);
        // ASSERT stops on an empty list, since the ordering and membership checks below would pass
        // on it vacuously.
        ASSERT_FALSE(depths.empty());
        EXPECT_TRUE(
            std::adjacent_find(depths.begin(), depths.end(), std::greater_equal<int>()) == depths.end());
        for (int depth : depths)
            EXPECT_TRUE(depthsFreeImageWrites.contains(depth)) << depth;
        ASSERT_NE(registry.outputFormat(extension), nullptr);
        // Joining the parsed numbers again must reproduce the stored text exactly, so that text
        // has no spaces, repeats or stray separators.
        EXPECT_EQ(Joined(depths), registry.outputFormat(extension)->bppList);
    }
}

TEST(FormatRegistry, BitDepthBoxOffersAutoFirst)
{
    // The choices are the depths with 0 put in front as the automatic choice. An unknown key gets
    // nothing at all, not a lone 0.
    EXPECT_EQ(BppChoicesOf("jpg"), (std::vector<int>{0, 8, 24}));
    EXPECT_EQ(BppChoicesOf("psd"), (std::vector<int>{0, 32}));
    EXPECT_TRUE(BppChoicesOf("jpeg").empty());
}

TEST(FormatRegistry, BitDepthSettingIsTheFormatsBppKey)
{
    Settings settings;
    for (const QString& extension : OutputExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        // For jpg this gives "JPG BPP": the upper-case extension followed by " BPP".
        const QString key = extension.toUpper() + " BPP";
        const auto field = SettingFieldRef(settings, "Output", key.toStdString());
        ASSERT_TRUE(field.has_value());
        ASSERT_TRUE(std::holds_alternative<int32_t*>(*field));
        // The pointer OutputBppSetting returns must be the very field the settings table names for
        // that key.
        EXPECT_EQ(OutputBppSetting(extension, settings), std::get<int32_t*>(*field));

        const std::vector<std::string_view> keys = OptionKeysOf("Output", extension);
        ASSERT_FALSE(keys.empty());
        // The BPP key leads each format's list of output option keys.
        EXPECT_EQ(QString::fromLatin1(keys.front().data(), qsizetype(keys.front().size())), key);
    }
    EXPECT_EQ(OutputBppSetting("jpeg", settings), nullptr);
    EXPECT_EQ(OutputBppSetting("JPG", settings), nullptr);
}

TEST(FormatRegistry, OutputFormatLabels)
{
    struct Case
    {
        const char* extension;
        bool withDescription;
        const char* label;
    };
    const Case cases[] = {
        {"jpg", true, "JPG (JPEG File Format)"},
        {"jpg", false, "JPG"},
        {"wbmp", true, "WBMP (Wireless Bitmap)"},
        {"dds", true, "DDS (DirectDraw Surface)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label is the upper-case extension, followed by the registry description in
        // parentheses when withDescription is set.
        EXPECT_EQ(OutputFormatLabel(c.extension, c.withDescription), c.label);
    }
}

TEST(FormatRegistry, OptionKeysOfOwners)
{
    struct Case
    {
        std::string_view section;
        const char* owner;
        std::vector<std::string_view> keys;
    };
    const Case cases[] = {
        {"Input", "raw",
            {"RAW Load As", "RAW Header Size", "RAW Image Width", "RAW Image Height", "RAW Tone Mapping"}},
        {"Input", "psd", {"PSD Color Mode"}},
        {"Input", "jpg", {}},
        {"Output", "jpg", {"JPG BPP", "JPG Quality", "JPG Chroma", "JPG Save As"}},
        {"Output", "tiff", {"TIFF BPP", "TIFF Compression", "TIFF Color Mode"}},
        {"Output", "xpm", {"XPM BPP"}},
        {"Output", "raw", {}},
        {"Output", "JPG", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.owner);
        // Keys come in a fixed order per owner. An input owner with no options, an output owner
        // that is not a format, and an upper-case owner all give an empty list.
        EXPECT_EQ(OptionKeysOf(c.section, c.owner), c.keys);
    }
}

TEST(FormatRegistry, EveryFormatOptionOfTheSettingsHasExactlyOneOwner)
{
    const FormatRegistry registry = FilledRegistry();
    std::set<QString> families;
    for (const InputExtensionEntry& entry : registry.inputExtensions())
        families.insert(entry.family);

    for (const SettingRow& field : SettingRows()) {
        const bool isInput = field.section == "Input";
        // Only Input and Output rows are counted. The Format key of each section belongs to no
        // single format, so it is skipped.
        if ((!isInput && field.section != "Output") || field.key == "Format")
            continue;
        SCOPED_TRACE(std::string(field.section) + "/" + std::string(field.key));
        int owners = 0;
        if (isInput) {
            // Input keys are owned by families and output keys by extensions; the count adds up
            // how often the key appears across all owners.
            for (const QString& family : families)
                owners += int(std::ranges::count(OptionKeysOf(field.section, family), field.key));
        } else {
            for (const QString& extension : OutputExtensions())
                owners += int(std::ranges::count(OptionKeysOf(field.section, extension), field.key));
        }
        // Zero would be an option no format shows, and two would be a key shared between formats.
        EXPECT_EQ(owners, 1);
    }
}

TEST(FormatRegistry, OptionKeysAreOfferedOnlyForListedOwners)
{
    struct Case
    {
        std::string_view section;
        std::string_view key;
        bool offered;
    };
    // clang-format off
    const Case cases[] = {
        // section     key                   offered
        { "Input",     "RAW Load As",        true },
        { "input",     "raw tone mapping",   true },
        { "Input",     "PSD Color Mode",     false },
        { "Input",     "DDS Load As",        false },
        { "Input",     "GIF Frame Loading",  false },
        { "Input",     "TIFF Frame Loading", false },
        { "Input",     "Format",             true },
        { "Output",    "JPG Quality",        true },
        { "Output",    "PSD BPP",            true },
        { "Output",    "Format",             true },
        { "Transform", "Image Width",        true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + std::string(c.key));
        // Section and key match without regard to case, as the second row shows. Input keys of
        // owners other than raw are not offered, while Format and keys of other sections are.
        EXPECT_EQ(IsOptionKeyOffered(c.section, c.key), c.offered);
    }
}

TEST(FormatRegistry, SaveFlagsFollowTheOutputSettings)
{
    struct Assignment
    {
        const char* key;
        int value;
    };
    struct Case
    {
        const char* extension;
        std::vector<Assignment> settings;
        int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        // extension  Output settings                                                 flags
        { "bmp",  { { "BMP Compression", 0 } },                                         0 },
        { "bmp",  { { "BMP Compression", 1 } },                                         BMP_SAVE_RLE },
        { "bmp",  { { "BMP Compression", 2 } },                                         0 },
        { "bmp",  { { "BMP Compression", -1 } },                                        0 },
        { "exr",  { { "EXR Compression", 0 } },                                         EXR_NONE },
        { "exr",  { { "EXR Compression", 1 } },                                         EXR_ZIP },
        { "exr",  { { "EXR Compression", 2 } },                                         EXR_PIZ },
        { "exr",  { { "EXR Compression", 3 } },                                         EXR_PXR24 },
        { "exr",  { { "EXR Compression", 4 } },                                         EXR_B44 },
        { "exr",  { { "EXR Compression", 5 } },                                         0 },
        { "exr",  { { "EXR Compression", -1 } },                                        0 },
        { "jpg",  { { "JPG Quality", 95 }, { "JPG Chroma", 0 }, { "JPG Save As", 0 } }, 65631 },
        { "jpg",  { { "JPG Quality", 95 }, { "JPG Chroma", 0 }, { "JPG Save As", 3 } }, 73823 },
        { "jpg",  { { "JPG Quality", 90 }, { "JPG Chroma", 1 }, { "JPG Save As", 1 } }, 90 | JPEG_SUBSAMPLING_422 | JPEG_BASELINE },
        { "jpg",  { { "JPG Quality", 1 },  { "JPG Chroma", 2 }, { "JPG Save As", 2 } }, 1 | JPEG_SUBSAMPLING_420 | JPEG_OPTIMIZE },
        { "jpg",  { { "JPG Quality", 100 }, { "JPG Chroma", 3 }, { "JPG Save As", 3 } }, 100 | JPEG_SUBSAMPLING_411 | JPEG_PROGRESSIVE },
        { "jpg",  { { "JPG Quality", 80 }, { "JPG Chroma", 4 }, { "JPG Save As", 0 } }, 80 },
        { "jpg",  { { "JPG Quality", 80 }, { "JPG Chroma", -1 }, { "JPG Save As", 4 } }, 80 },
        { "jpg",  { { "JPG Quality", 80 }, { "JPG Chroma", 0 }, { "JPG Save As", -1 } }, 80 | JPEG_SUBSAMPLING_444 },
        // A quality outside 1..100 must not turn into other flags of the library.
        { "jpg",  { { "JPG Quality", 0 },   { "JPG Chroma", 0 }, { "JPG Save As", 0 } }, JPEG_SUBSAMPLING_444 },
        { "jpg",  { { "JPG Quality", 101 }, { "JPG Chroma", 1 }, { "JPG Save As", 0 } }, JPEG_SUBSAMPLING_422 },
        { "jpg",  { { "JPG Quality", JPEG_PROGRESSIVE }, { "JPG Chroma", 0 } },          JPEG_SUBSAMPLING_444 },
        { "jpg",  { { "JPG Quality", -5 },  { "JPG Chroma", 0 }, { "JPG Save As", 3 } }, JPEG_SUBSAMPLING_444 | JPEG_PROGRESSIVE },
        { "jxr",  { },                                                                   JXR_LOSSLESS },
        { "jxr",  { { "JPG Quality", 50 }, { "PNG Compression", 3 } },                  JXR_LOSSLESS },
        { "png",  { { "PNG Compression", 0 } },                                         PNG_Z_NO_COMPRESSION },
        { "png",  { { "PNG Compression", 1 } },                                         PNG_Z_BEST_SPEED },
        { "png",  { { "PNG Compression", 2 } },                                         PNG_Z_DEFAULT_COMPRESSION },
        { "png",  { { "PNG Compression", 3 } },                                         PNG_Z_BEST_COMPRESSION },
        { "png",  { { "PNG Compression", 3 }, { "PNG Interlaced", 1 } },                521 },
        { "png",  { { "PNG Compression", 0 }, { "PNG Interlaced", 1 } },                PNG_Z_NO_COMPRESSION | PNG_INTERLACED },
        { "png",  { { "PNG Compression", 2 }, { "PNG Interlaced", -1 } },               PNG_Z_DEFAULT_COMPRESSION | PNG_INTERLACED },
        { "png",  { { "PNG Compression", 4 } },                                         0 },
        { "png",  { { "PNG Compression", 4 }, { "PNG Interlaced", 1 } },                PNG_INTERLACED },
        { "png",  { { "PNG Compression", -1 } },                                        0 },
        { "tga",  { { "TGA Compression", 0 } },                                         0 },
        { "tga",  { { "TGA Compression", 1 } },                                         TARGA_SAVE_RLE },
        { "tga",  { { "TGA Compression", 2 } },                                         0 },
        { "tiff", { { "TIFF Compression", 0 } },                                        TIFF_NONE },
        { "tiff", { { "TIFF Compression", 1 } },                                        TIFF_CCITTFAX3 },
        { "tiff", { { "TIFF Compression", 2 } },                                        TIFF_CCITTFAX4 },
        { "tiff", { { "TIFF Compression", 3 } },                                        TIFF_PACKBITS },
        { "tiff", { { "TIFF Compression", 4 } },                                        TIFF_DEFLATE },
        { "tiff", { { "TIFF Compression", 5 } },                                        TIFF_ADOBE_DEFLATE },
        { "tiff", { { "TIFF Compression", 6 } },                                        TIFF_LZW },
        { "tiff", { { "TIFF Compression", 7 } },                                        TIFF_JPEG },
        { "tiff", { { "TIFF Compression", 8 } },                                        TIFF_LOGLUV },
        { "tiff", { { "TIFF Compression", 6 }, { "TIFF Color Mode", 1 } },              0x4001 },
        { "tiff", { { "TIFF Compression", 0 }, { "TIFF Color Mode", 2 } },              TIFF_NONE },
        { "tiff", { { "TIFF Compression", 9 } },                                        0 },
        { "tiff", { { "TIFF Compression", -1 }, { "TIFF Color Mode", 1 } },             TIFF_CMYK },
        { "webp", { { "WEBP Quality", 100 } },                                          256 },
        { "webp", { { "WEBP Quality", 99 } },                                           99 },
        { "webp", { { "WEBP Quality", 1 } },                                            1 },
        { "webp", { { "WEBP Quality", 0 } },                                            0 },
        { "webp", { { "WEBP Quality", 101 } },                                          0 },
        { "webp", { { "WEBP Quality", -1 } },                                           0 },
        { "JPG",  { { "JPG Quality", 95 } },                                            0 },
        { "jpeg", { { "JPG Quality", 95 } },                                            0 },
        { "",     { { "JPG Quality", 95 } },                                            0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        // The trace lists every assignment, so a failing row can be told apart from others with
        // the same extension.
        std::string trace = c.extension;
        Settings settings;
        for (const Assignment& a : c.settings) {
            trace += std::string(" ") + a.key + "=" + std::to_string(a.value);
            const auto field = SettingFieldRef(settings, "Output", a.key);
            ASSERT_TRUE(field.has_value()) << a.key;
            // Each value goes in as text through AssignSetting, the way a loaded setting arrives.
            AssignSetting(*field, QString::number(a.value));
        }
        SCOPED_TRACE(trace);
        // An out-of-range choice index adds no flag. A JPG quality is ORed in only within 1..100,
        // so 95 with Chroma 0 and Save As 0 gives 95 | 0x10000 = 65631. jxr gives JXR_LOSSLESS
        // whatever is set. Any non-zero PNG Interlaced, -1 included, adds PNG_INTERLACED. TIFF
        // Color Mode 1 adds TIFF_CMYK and 2 adds nothing. An unknown or wrong-case extension gives
        // 0.
        EXPECT_EQ(SaveFlagsFor(c.extension, settings), c.expected);
    }
}

TEST(FormatRegistry, SaveFlagsAreZeroForFormatsWithoutOptions)
{
    Settings settings;
    // Every Output number set to a value that selects a flag somewhere.
    for (const SettingRow& field : SettingRows()) {
        // Every Output setting except Format gets "3".
        if (field.section == "Output" && field.key != "Format")
            AssignSetting(field.field(settings), "3");
    }
    // Makes sure the check below cannot pass vacuously: these same settings do produce flags for
    // jpg.
    ASSERT_NE(SaveFlagsFor("jpg", settings), 0);
    for (const char* extension : {"dds", "gif", "hdr", "ico", "j2k", "jng", "jp2", "pbm", "pcx", "pfm", "pgm",
             "ppm", "psd", "wbmp", "xpm"}) {
        SCOPED_TRACE(extension);
        // These formats carry no save options, so no setting may leak a flag into them.
        EXPECT_EQ(SaveFlagsFor(extension, settings), 0);
    }
}

TEST(FormatRegistry, QualityRulesRefuseValuesOutsideTheirRange)
{
    struct Case
    {
        const char* extension;
        int32_t quality; // written to the format's own quality setting, if it has one
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        // extension  quality  accepted
        { "jpg",      95,      true },
        { "jpg",      1,       true },
        { "jpg",      100,     true },
        { "jpg",      0,       false },
        { "jpg",      101,     false },
        { "webp",     100,     true },
        { "webp",     -1,      false },
        { "png",      0,       true },
        { "JPG",      0,       true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.quality));
        Settings settings;
        ResetSettings(settings, true);
        // Only a format with its own quality setting has a rule. For the others nothing is
        // written, and QualityAccepted must still say yes.
        const QualityRule* rule = QualityRuleOf(c.extension);
        if (rule) {
            // The rule reads the quality key that the format owns.
            const QString key = QString::fromLatin1(c.extension).toUpper() + " Quality";
            const std::vector<std::string_view> keys = OptionKeysOf("Output", c.extension);
            EXPECT_NE(std::ranges::find(keys, key.toStdString()), keys.end());
            // The rule's member pointer must reach the same int32_t as the "<EXT> Quality"
            // settings key, so the rule and the settings table read one value.
            EXPECT_EQ(*SettingFieldRef(settings, "Output", key.toStdString()),
                SettingRef(&(settings.output.*(rule->field))));
            // Written through the member pointer, so the check below sees exactly this row's
            // value.
            settings.output.*(rule->field) = c.quality;
        }
        // jpg accepts 1..100 and refuses 0 and 101; webp accepts 100 and refuses -1.
        EXPECT_EQ(QualityAccepted(c.extension, settings), c.accepted);
    }
    EXPECT_EQ(QualityRuleOf("png"), nullptr);
    EXPECT_EQ(QualityRuleOf("jpeg"), nullptr);
}

TEST(FormatRegistry, OnlyIconsHaveALargestSide)
{
    for (const QString& extension : OutputExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        // 128 for ico and 0 for every other output format.
        EXPECT_EQ(MaxOutputSideOf(extension), extension == u"ico" ? 128 : 0);
    }
    // The lookup is case-sensitive: ICO gets 0, like an unknown format.
    EXPECT_EQ(MaxOutputSideOf("ICO"), 0);
}
