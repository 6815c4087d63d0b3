#pragma once

#include "core/output_format_rows.h"
#include "core/settings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One output format: the library identifier that writes it (a FreeImage
// FREE_IMAGE_FORMAT, or a DevIL image type for psd, dds and pcx), its
// description and the permitted bit depths ("1,4,8,24", ascending).
struct OutputFormatEntry
{
    int32_t formatId = 0;
    QString extension;
    QString description;
    QString bppList;
};

// One input extension: the family it belongs to (the first extension of its
// group) and its description.
struct InputExtensionEntry
{
    QString extension;
    QString family;
    QString description;
};

// The output extensions of the format rows in the order they are offered everywhere:
// sorted by name.
const QStringList& OutputExtensions();

// The input families whose extensions are accepted: just "raw".
const QStringList& InputFamilies();

// The fixed vocabulary of formats. Filled once per process by FillFormatRegistry;
// only the accepted input extensions are rebuilt afterwards (BuildAcceptedInputExtensions).
class FormatRegistry
{
public:
    // The entry of a lower-case output extension; nullptr when there is none.
    const OutputFormatEntry* outputFormat(const QString& extension) const;
    // The entry of a lower-case input extension; nullptr when there is none.
    const InputExtensionEntry* inputExtension(const QString& extension) const;

    // In the order they were added.
    const std::vector<OutputFormatEntry>& outputFormats() const { return m_outputFormats; }
    const std::vector<InputExtensionEntry>& inputExtensions() const { return m_inputExtensions; }

    // The accepted input extensions (lower case, no dot); one empty element before
    // the first rebuild and when no extension belongs to the families.
    const QStringList& acceptedInputExtensions() const { return m_accepted; }

    // Adds every input extension, then every output format; a second fill overwrites
    // the same entries in place with the same values.
    void fill();
    // Empties both maps and puts the accepted extensions back to one empty element.
    void clear();
    // Rebuilds the accepted extensions from InputFamilies().
    void buildAcceptedInputExtensions();
    // Rebuilds the accepted extensions: the keys of every family of `families`, family
    // by family, each in the order the keys were added.
    void buildAcceptedInputExtensions(const QStringList& families);

private:
    std::vector<OutputFormatEntry> m_outputFormats;
    std::vector<InputExtensionEntry> m_inputExtensions;
    QHash<QString, qsizetype> m_outputIndex;
    QHash<QString, qsizetype> m_inputIndex;
    QStringList m_accepted{QString()};
};

// The process-wide registry.
FormatRegistry& AppRegistry();

// Fills the process-wide registry's maps; filling again changes nothing.
void FillFormatRegistry();

// Rebuilds the process-wide accepted input extensions from the input families.
void BuildAcceptedInputExtensions();

// The accepted input extensions of the process-wide registry.
const QStringList& AcceptedInputExtensions();

// The save flags that `settings` ask for when writing `extension`; 0 for formats
// without options, for unknown extensions and for values outside the listed choices.
int32_t SaveFlagsFor(const QString& extension, const Settings& settings);

// The quality rule of an output extension; nullptr for an unknown extension and for a
// format without a quality setting.
const QualityRule* QualityRuleOf(const QString& extension);

// False when the quality setting of `extension` in `settings` is outside its rule; true
// when it is inside or the format has no quality setting.
bool QualityAccepted(const QString& extension, const Settings& settings);

// The largest width and height an output extension is written with; 0 when any size is
// written as it is (an icon is brought down to 128 x 128).
int32_t MaxOutputSideOf(const QString& extension);

// The list of permitted bit depths of an output extension as numbers; empty when unknown.
std::vector<int> BppListOf(const QString& extension);

// What a bit-depth box of an output extension offers: 0 ("Auto") first, then its
// permitted depths in order; empty when the extension is unknown.
std::vector<int> BppChoicesOf(const QString& extension);

// The Output bit-depth setting of an output extension (for example JPG BPP);
// nullptr when the extension has none.
const int32_t* OutputBppSetting(const QString& extension, const Settings& settings);

// The row text of an output format in a format list: the extension in upper case,
// followed by " (description)" when asked and the extension is known.
QString OutputFormatLabel(const QString& extension, bool withDescription);

// The keys that an input family (section "Input") or an output format (section
// "Output") owns, in the order they are written; empty when it owns none.
std::vector<std::string_view> OptionKeysOf(std::string_view section, const QString& owner);

// Whether a key is written to the configuration and shown in the preferences: true
// unless a family missing from InputFamilies or a format missing from OutputExtensions
// owns it. Section and key are compared without regard to letter case.
bool IsOptionKeyOffered(std::string_view section, std::string_view key);
