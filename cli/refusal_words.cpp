/*
 * Maps a failed run check to the words of its "Error: ..." line through the fixed kRefusalWords
 * table, filling the output extension in where the words hold "%1"; a check with no row gives
 * empty text.
 */
#include "cli/refusal_words.h"

#include <string_view>

namespace {

struct RefusalWords
{
    RunCheck check;
    std::string_view text; // "%1" stands for the output extension
};

// clang-format off
constexpr RefusalWords kRefusalWords[] = {
    // check                          words
    { RunCheck::InputFile,            "Invalid input file" },
    { RunCheck::InputFolderClimbs,    "Incorrect input folder" },
    { RunCheck::InputFolder,          "Invalid input folder" },
    { RunCheck::OutputFolderClimbs,   "Incorrect output folder" },
    { RunCheck::OutputFolder,         "Invalid output folder" },
    { RunCheck::ConversionType,       "Invalid conversion type" },
    { RunCheck::OutputBpp,            "Invalid %1-bpp value" },
    { RunCheck::Quality,              "Invalid %1-quality value" },
    { RunCheck::Width,                "Invalid width value" },
    { RunCheck::Height,               "Invalid height value" },
    { RunCheck::Brightness,           "Invalid brightness value" },
    { RunCheck::Contrast,             "Invalid contrast value" },
    { RunCheck::Gamma,                "Invalid gamma value" },
    { RunCheck::WatermarkFont,        "Invalid watermark font" },
    { RunCheck::WatermarkImage,       "Invalid watermark image" },
};
// clang-format on

} // namespace

QString RefusalText(RunCheck check, const QString& extension)
{
    // The first row whose check matches decides the words.
    for (const RefusalWords& row : kRefusalWords) {
        if (row.check == check) {
            const QString text = QString::fromLatin1(row.text.data(), qsizetype(row.text.size()));
            // arg is only called on words that hold "%1", since Qt warns of a missing placeholder
            // otherwise; the extension goes in as given, so "jpg" gives "Invalid jpg-quality
            // value".
            return text.contains(QStringLiteral("%1")) ? text.arg(extension) : text;
        }
    }
    // Reached only by a check that has no row in the table.
    return {};
}
