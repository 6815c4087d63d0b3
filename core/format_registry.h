#pragma once

#include "core/settings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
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

// The 23 output extensions in the order they are offered everywhere.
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

    // The accepted input extensions (lower case, no dot).
    const QStringList& acceptedInputExtensions() const { return m_accepted; }

    void fill();
    void clear();
    void buildAcceptedInputExtensions();

private:
    std::vector<OutputFormatEntry> m_outputFormats;
    std::vector<InputExtensionEntry> m_inputExtensions;
    QHash<QString, qsizetype> m_outputIndex;
    QHash<QString, qsizetype> m_inputIndex;
    QStringList m_accepted;
};

// The process-wide registry.
FormatRegistry& AppRegistry();

// Fills the process-wide registry's maps (once; later calls change nothing).
void FillFormatRegistry();

// Rebuilds the process-wide accepted input extensions from the input families.
void BuildAcceptedInputExtensions();

// The accepted input extensions of the process-wide registry.
const QStringList& AcceptedInputExtensions();

// The save flags that `settings` ask for when writing `extension`; 0 for formats
// without options and for values outside the listed choices.
int32_t SaveFlagsFor(const QString& extension, const Settings& settings);

// The list of permitted bit depths of an output extension as numbers; empty when unknown.
std::vector<int> BppListOf(const QString& extension);

// The Output bit-depth setting of an output extension (for example JPG BPP);
// nullptr when the extension has none.
const int32_t* OutputBppSetting(const QString& extension, const Settings& settings);
