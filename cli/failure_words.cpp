/*
 * Turns a file the run could not convert into an "input: reason" line: the outcome kind picks a
 * pattern from kFailureWords, and its %1 to %4 are filled from the outcome's detail, the output
 * path, the failed step and the output extension. An outcome kind with no row leaves the reason
 * empty.
 */
#include "cli/failure_words.h"

#include <QFileInfo>
#include <string_view>

namespace {

struct FailureWords
{
    FileOutcome outcome;
    std::string_view words; // %1: the outcome's detail, %2: the output path, %3: the step, %4: the format
};

// clang-format off
constexpr FailureWords kFailureWords[] = {
    // outcome                          words
    { FileOutcome::NotLoaded,           "cannot be read as a picture" },
    { FileOutcome::TooLarge,            "refused: %1 pixels is over the limit" },
    { FileOutcome::ClaimsTooMuch,       "refused: %1 pixels is more than a file of its size can hold" },
    { FileOutcome::StepFailed,          "the %3 step left no picture" },
    { FileOutcome::EncoderRefused,      "cannot be written as %4" },
    { FileOutcome::WriteFailed,         "cannot write %2 (%1)" },
    { FileOutcome::NameTakenByFolder,   "cannot write %2: a folder has that name" },
    { FileOutcome::NameUsedInRun,       "output name already used in this run: %2" },
    { FileOutcome::MaskNamesInput,      "the filename mask names the input itself" },
};
// clang-format on

QString Latin1(std::string_view text)
{
    // The explicit size means the view need not end in a null character.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

QString FailureLine(const FileDone& file, const QString& outputExtension)
{
    QString reason;
    // The loop does not stop at a match, so were a kind listed twice its last row would win.
    for (const FailureWords& row : kFailureWords) {
        if (row.outcome == file.outcome.kind)
            reason = Latin1(row.words);
    }
    // A file the program may not read says so rather than blaming its contents.
    if (file.outcome.kind == FileOutcome::NotLoaded && !QFileInfo(file.input).isReadable())
        reason = QStringLiteral("cannot be read (permission denied)");
    QString detail = file.outcome.detail;
    // Lower-cases only the first character so the detail reads mid-sentence, e.g. "Disk full"
    // becomes "cannot write /out/a.jpg (disk full)".
    if (!detail.isEmpty())
        detail[0] = detail[0].toLower();
    // A pattern without a given placeholder is left as it is; the extension is upper-cased, so
    // "jpg" gives "cannot be written as JPG".
    reason.replace(QStringLiteral("%1"), detail)
        .replace(QStringLiteral("%2"), file.output)
        .replace(QStringLiteral("%3"), Latin1(file.outcome.step))
        .replace(QStringLiteral("%4"), outputExtension.toUpper());
    return file.input + QStringLiteral(": ") + reason;
}
