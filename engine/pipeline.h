#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"
#include "engine/bitmap.h"
#include "engine/file_outcome.h"
#include "engine/output_naming.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <optional>
#include <span>
#include <string_view>

// What the image steps of one file read besides the picture: the file's job record (its
// final size is written there before the decorations), the run's settings and the values
// of the naming tokens a text watermark shows.
struct FileInWork
{
    ConversionJob& job;
    const Settings& settings;
    NamingValues naming;
};

// One image step: its name (in failure reports), whether the settings switch it on, and
// the step itself. A step takes the picture and returns the one to go on with; no picture
// back means the file cannot be finished. Width and height are the picture's own.
struct PipelineStep
{
    std::string_view name;
    bool (*enabled)(const FileInWork& file);
    Bitmap (*run)(Bitmap image, FileInWork& file);
};

// The image steps in the order they run.
std::span<const PipelineStep> Pipeline();

// What the pipeline made of one file before it is named and written: the bytes of the
// output file (none when the file could not be converted, with the reason in `outcome`)
// and the values its name is made from.
struct EncodedFile
{
    std::optional<QByteArray> bytes;
    NamingValues naming;
    Outcome outcome;
};

// Loads the job's inputPath, runs the image steps, brings the picture to its output depth
// and encodes it in memory. Sets the job's sourceBpp and finalWidth/Height. A text
// watermark uses the job's current randomNumber and sequenceNumber.
// A picture that no step changes streams from the input's JPEG to the output
// (preview_fast_path.h), with the same bytes as a whole picture.
EncodedFile EncodeOneFile(ConversionJob& job, const Settings& settings);

// EncodeOneFile with the whole picture decoded whatever the settings.
EncodedFile EncodeWholePicture(ConversionJob& job, const Settings& settings);

// Names an encoded file with the job's current numbers and the time `localNow` and writes
// it atomically; sets outputPath. The outcome says why nothing was written: no bytes, the
// name is the input itself, an existing folder or one of `writtenInRun` (the names this
// run has written: two files of a run never replace each other), or the write failed (an
// earlier file stays as it was).
Outcome WriteEncodedFile(ConversionJob& job, const Settings& settings, EncodedFile& file,
    const QDateTime& localNow, const QSet<QString>& writtenInRun = {});

// The folder a file of the job is written to: the output folder, followed by the input's
// subfolder when subfolders are kept.
QString OutputFolderOf(const ConversionJob& job, const Settings& settings);

// True when the text watermark's pixels depend on %n% or %rnd%, that is on how many
// files before it were converted.
bool WatermarkUsesNumbers(const Settings& settings);
