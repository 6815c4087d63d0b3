/*
 * Builds the debug report lines of a console run from the rows of the settings table. Rows are
 * picked in one of three ways: by debug group, by walking kSettingRows in table order; by owning
 * section and owner, through RowsOwnedBy; or singly, by section and name, through SettingRowOf.
 * Render then turns each picked row into its debug label, a colon and its value text. ValueText
 * reads the field through the row's own accessor and formats it by the field's type, so every line
 * follows the same value rules.
 */
#include "cli/batch_debug_lines.h"

#include "core/setting_rows.h"

#include <string_view>

namespace {

// Labels are converted byte for byte, so a byte above 127 becomes the Latin-1 character of that
// code, not part of a UTF-8 sequence.
QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The value of a setting as the debug report shows it: texts as stored, decimals with
// two places, choices as their word, other numbers in decimal.
QString ValueText(const SettingRow& row, const Settings& settings)
{
    // row.field yields a variant of pointers into the settings, and the visit picks the branch
    // from the pointee type at compile time. The const_cast only meets the accessor's parameter
    // type; the value is only read here. Examples: a float 1.5 gives "1.50"; an integer 3 on a row
    // with choices gives ValueWordOf's word for 3; without choices, the value goes through int64_t
    // and prints as plain decimal.
    return std::visit(
        [&row](const auto* value) -> QString {
            using T = std::remove_cv_t<std::remove_pointer_t<decltype(value)>>;
            if constexpr (std::is_same_v<T, QString>)
                return *value;
            else if constexpr (std::is_same_v<T, float>)
                return QString::number(double(*value), 'f', 2);
            else if (!row.choices.empty())
                return ValueWordOf(row.choices, int(*value));
            else
                return QString::number(int64_t(*value));
        },
        row.field(const_cast<Settings&>(settings)));
}

// "Label: value".
QString Render(const SettingRow& row, const Settings& settings)
{
    return Latin1(row.debugLabel) + QStringLiteral(": ") + ValueText(row, settings);
}

// The lines of the rows of `group`, in row order; a row without a label adds its value
// to the line before it ("x/y"). `shown` leaves rows out.
QStringList GroupLines(
    DebugGroup group, const Settings& settings, bool (*shown)(const SettingRow&, const Settings&) = nullptr)
{
    QStringList lines;
    // The whole table is walked on each call, so lines come out in table order. Rows of other
    // groups, and rows refused by `shown`, are skipped.
    for (const SettingRow& row : kSettingRows) {
        if (row.debugGroup != group || (shown && !shown(row, settings)))
            continue;
        // A row without a label merges into the line before it: a labelled 3 followed by an
        // unlabelled 4 gives "Label: 3/4". If the unlabelled row is the first one kept, `lines` is
        // still empty, so the row is rendered with an empty label as ": 4". If `shown` drops a
        // labelled row, the unlabelled row after it joins whatever line came before.
        if (row.debugLabel.empty() && !lines.isEmpty())
            lines.last() += u'/' + ValueText(row, settings);
        else
            lines.append(Render(row, settings));
    }
    return lines;
}

// Every row that RowsOwnedBy reports becomes its own line, in the order it returns them;
// unlabelled rows are not merged here. An owner with no rows yields an empty list. The owner is
// passed on as UTF-8 through toStdString.
QStringList OwnedLines(std::string_view section, const QString& owner, const Settings& settings)
{
    QStringList lines;
    for (const SettingRow* row : RowsOwnedBy(section, owner.toStdString()))
        lines.append(Render(*row, settings));
    return lines;
}

// A size with its unit word: "Width: 50 PERCENT".
QString SizeLine(const SettingRow& size, const SettingRow& unit, const Settings& settings)
{
    // The unit goes through ValueText without a label, so a unit row with choices shows its word,
    // not its number.
    return Render(size, settings) + u' ' + ValueText(unit, settings);
}

} // namespace

QStringList InputFamilyDebugLines(const QString& family, const Settings& settings)
{
    return OwnedLines("Input", family, settings);
}

QStringList OutputFormatDebugLines(const QString& extension, const Settings& settings)
{
    return OwnedLines("Output", extension, settings);
}

QStringList RotationDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::Rotation, settings);
}

// Width and unit are separate rows, so the size line joins them itself instead of relying on the
// "x/y" merging of GroupLines.
QString WidthDebugLine(const Settings& settings)
{
    return SizeLine(
        SettingRowOf("Transform", "Image Width"), SettingRowOf("Transform", "Image Width Unit"), settings);
}

QString HeightDebugLine(const Settings& settings)
{
    return SizeLine(
        SettingRowOf("Transform", "Image Height"), SettingRowOf("Transform", "Image Height Unit"), settings);
}

QStringList ResizeOptionDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::ResizeOptions, settings);
}

QStringList FlipDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::Flip, settings);
}

QString BrightnessDebugLine(const Settings& settings)
{
    // Each single-line function looks up one row by section and name and renders whatever that
    // field currently holds.
    return Render(SettingRowOf("Adjustment", "Image Brightness"), settings);
}

QString ContrastDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Image Contrast"), settings);
}

QString GammaDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Image Gamma"), settings);
}

QString InvertDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Image Invert"), settings);
}

QString GreyscaleDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Do Image Greyscale"), settings);
}

QString ThresholdDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Image Threshold"), settings);
}

QString DitherDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Adjustment", "Image Dither Algorithm"), settings);
}

QString FrameDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Frame", "Do Frame"), settings);
}

QStringList FrameDetailDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::FrameDetail, settings);
}

QString WatermarkDebugLine(const Settings& settings)
{
    return Render(SettingRowOf("Watermark", "Do Watermark"), settings);
}

QStringList TextWatermarkDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::TextWatermark, settings);
}

QStringList ImageWatermarkDebugLines(const Settings& settings)
{
    return GroupLines(DebugGroup::ImageWatermark, settings);
}

QStringList NamingDebugLines(const Settings& settings)
{
    // The custom timestamp is shown only when it is the one in use.
    return GroupLines(DebugGroup::Naming, settings, [](const SettingRow& row, const Settings& s) {
        // The test compares row addresses, so it holds only while SettingRowOf returns a reference
        // to the entry in kSettingRows itself. Every other row of the group passes, and the
        // timestamp row is kept only while fileTimestamp equals 2.
        return &row != &SettingRowOf("Advanced", "Custom Timestamp") || s.advanced.fileTimestamp == 2;
    });
}
