/*
 * Builds the generated text of the manual page and the bash completion by replacing "@@NAME@@"
 * placeholders with text taken from the option table, the setting rows, the format registry and
 * the naming-token docs. FillManualPage and FillCompletion each fill the format registry and the
 * accepted input extensions first, then replace their own placeholders, and finish with
 * FillVendorNames. Manual text is roff, so every piece taken from the tables goes through Roff to
 * keep backslashes, hyphens and leading dots literal. Option entries are grouped by
 * kSectionHeadings, so an option whose section is not listed there never reaches the manual page.
 */
#include "docs/doc_sections.h"

#include "cli/option_table.h"
#include "core/format_registry.h"
#include "core/product.h"
#include "core/settings_fields.h"
#include "core/vendor.h"
#include "engine/output_naming.h"

#include <QStringList>
#include <map>
#include <variant>

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Text for roff: backslashes and hyphens escaped, a leading dot or quote kept from
// being read as a request.
QString Roff(const QString& text)
{
    QString out = text;
    // Backslashes are escaped before hyphens so that the backslash of each new "\-" is not escaped
    // again: "a-b\c" becomes "a\-b\ec", whereas the reverse order would turn "-" into "\e-".
    out.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    // A line starting with "." or "'" would be read as a roff request; the zero-width "\&" in
    // front keeps it plain text.
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

QString Bold(const QString& text)
{
    return QStringLiteral("\\fB") + Roff(text) + QStringLiteral("\\fR");
}

// The headings of the option sections, in the order of the configuration file.
// clang-format off
constexpr struct { std::string_view section, heading; } kSectionHeadings[] = {
    // section       heading
    { "Input",       "Reading the inputs" },
    { "Output",      "Writing the outputs" },
    { "Transform",   "Rotation, resize and flips" },
    { "Adjustment",  "Colour adjustments" },
    { "Frame",       "Frame" },
    { "Watermark",   "Watermark" },
    { "Advanced",    "Names and dates" },
};
// clang-format on

// What the value of an option is called in its synopsis.
QString ValueName(const OptionRow& row)
{
    switch (row.kind) {
    case ValueKind::Number:
    case ValueKind::Decimal:
        return QStringLiteral("NUM");
    case ValueKind::Word:
        return QStringLiteral("WORD");
    case ValueKind::Text:
        // Text values are named by their key: keys ending in "Color" take RRGGBB, the key "Image"
        // takes FILE, and any other takes TEXT. A switch gets an empty name, and OptionEntry
        // appends nothing for it.
        return row.setting->key.ends_with("Color") ? QStringLiteral("RRGGBB")
            : row.setting->key == "Image"          ? QStringLiteral("FILE")
                                                   : QStringLiteral("TEXT");
    case ValueKind::Switch:
        break;
    }
    return {};
}

// A field's value as text.
QString FieldText(SettingRef field)
{
    // Floating values print with six significant digits in 'g' form, so 0.5 gives "0.5" and
    // 1234567 gives "1.23457e+06"; every integer type is widened to int64_t first.
    return std::visit(
        [](auto* value) -> QString {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return *value;
            else if constexpr (std::is_floating_point_v<T>)
                return QString::number(double(*value), 'g', 6);
            else
                return QString::number(int64_t(*value));
        },
        field);
}

QString LongName(const OptionRow& row)
{
    return Latin1(row.name).toLower();
}

// One option of the manual page: its synopsis, then what it sets and its value.
QString OptionEntry(const OptionRow& row, Settings& defaults)
{
    const SettingRow& setting = *row.setting;
    // ".TP" with ".B" makes a tagged paragraph whose tag is the bold option name, followed by
    // "=VALUE" in italics when the option takes a value.
    QString entry = QStringLiteral(".TP\n.B ") + Roff(LongName(row));
    if (row.kind != ValueKind::Switch)
        entry += QStringLiteral("=\\fI") + ValueName(row) + QStringLiteral("\\fR");
    entry += u'\n';

    QString what = Roff(Latin1(setting.key));
    if (setting.section == "Input" && !setting.owner.empty())
        what += QStringLiteral(", for ") + Bold(Latin1(setting.owner)) + QStringLiteral(" inputs");
    else if (setting.section == "Output" && !setting.owner.empty())
        what += QStringLiteral(", for ") + Bold(Latin1(setting.owner)) + QStringLiteral(" output");
    entry += what + QStringLiteral(".");
    // The default comes from the shared defaults object, and not from the row.
    const QString current = FieldText(setting.field(defaults));
    if (row.kind == ValueKind::Switch) {
        entry += QStringLiteral(" Sets it to ") + QString::number(setting.option.switchValue)
            + QStringLiteral(" (default ") + current + QStringLiteral(").");
    } else if (row.kind == ValueKind::Word) {
        QStringList words;
        for (const ValueWord& word : setting.choices)
            words += Bold(Latin1(word.word));
        entry += QStringLiteral(" One of ") + words.join(QStringLiteral(", ")) + QStringLiteral("; default ")
            + Bold(ValueWordOf(setting.choices, current.toInt())) + QStringLiteral(".");
    } else {
        if (setting.range.exists())
            entry += QStringLiteral(" From ") + QString::number(setting.range.min) + QStringLiteral(" to ")
                + QString::number(setting.range.max) + QStringLiteral(".");
        entry += current.isEmpty() ? QStringLiteral(" Empty by default.")
                                   : QStringLiteral(" Default: ") + Bold(current) + QStringLiteral(".");
    }
    if (row.also) {
        entry += QStringLiteral(" Giving it also sets ") + Roff(Latin1(row.also->key)) + QStringLiteral(" to ")
            + QString::number(row.alsoValue) + QStringLiteral(".");
    }
    if (row.profileName != row.name)
        entry += QStringLiteral(" In a profile its key is ") + Bold(Latin1(row.profileName)) + QStringLiteral(".");
    return entry + u'\n';
}

QString SettingOptions()
{
    // One defaults object is reset once and read by every entry.
    Settings defaults;
    ResetSettings(defaults, true);
    QString text;
    for (const auto& [section, heading] : kSectionHeadings) {
        text += QStringLiteral(".SS ") + Latin1(heading) + u'\n';
        // The whole table is walked once per heading, so within each section the options keep the
        // table's order.
        for (const OptionRow& row : OptionTable()) {
            if (row.setting->section == section)
                text += OptionEntry(row, defaults);
        }
    }
    return text;
}

QString MaskTokens()
{
    QString text;
    for (const NamingTokenDoc& token : NamingTokenDocs())
        text += QStringLiteral(".TP\n.B ") + Roff(token.token) + u'\n' + Roff(token.meaning) + QStringLiteral(".\n");
    return text;
}

QString BoldList(const QStringList& words)
{
    QStringList bold;
    for (const QString& word : words)
        bold += Bold(word);
    return bold.join(QStringLiteral(", "));
}

void PrepareRegistry()
{
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
}

} // namespace

QString FillVendorNames(QString text)
{
    return text.replace(QStringLiteral("@@VERSION@@"), FormatVersion(vendor::kVersionCode))
        .replace(QStringLiteral("@@TITLE@@"), ProductTitle())
        .replace(QStringLiteral("@@HOMEPAGE@@"), QString::fromUtf8(vendor::kHomepageAddress))
        .replace(QStringLiteral("@@SUPPORT@@"), QString::fromUtf8(vendor::kSupportMail))
        .replace(QStringLiteral("@@COMPANY@@"), QString::fromUtf8(vendor::kCompany));
}

QString FillManualPage(QString text)
{
    PrepareRegistry();
    text.replace(QStringLiteral("@@OUTPUT_FORMATS@@"), BoldList(OutputExtensions()))
        .replace(QStringLiteral("@@INPUT_EXTENSIONS@@"), BoldList(AcceptedInputExtensions()))
        .replace(QStringLiteral("@@SETTING_OPTIONS@@\n"), SettingOptions())
        .replace(QStringLiteral("@@MASK_TOKENS@@\n"), MaskTokens());
    return FillVendorNames(text);
}

QString FillCompletion(QString text)
{
    PrepareRegistry();
    QStringList longOptions;
    QString cases;
    for (const OptionRow& row : OptionTable()) {
        const QString name = LongName(row);
        // A value-taking option is offered with "=" attached, so a row named "Mode" becomes
        // "mode=", while a switch is offered bare.
        longOptions += row.kind == ValueKind::Switch ? name : name + u'=';
        if (row.kind == ValueKind::Word) {
            QStringList words;
            for (const ValueWord& word : row.setting->choices)
                words += Latin1(word.word);
            // Only Word options get a case branch, e.g. `        mode) words="a b" ;;`, and the
            // branches together replace the placeholder line.
            cases += QStringLiteral("        %1) words=\"%2\" ;;\n").arg(name, words.join(u' '));
        }
    }
    text.replace(QStringLiteral("@@LONG_OPTIONS@@"), longOptions.join(u' '))
        .replace(QStringLiteral("@@VALUE_WORD_CASES@@\n"), cases)
        .replace(QStringLiteral("@@OUTPUT_FORMATS@@"), OutputExtensions().join(u' '));
    return FillVendorNames(text);
}
