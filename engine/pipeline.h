#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"
#include "engine/output_naming.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

// What the pipeline made of one file before it is named and written: the bytes of
// the output file (none when the file could not be converted) and the values its
// name is made from.
struct EncodedFile
{
    std::optional<QByteArray> bytes;
    NamingValues naming;
};

// Loads the job's inputPath, runs the image steps, brings the picture to its output
// depth and encodes it in memory. Sets the job's sourceBpp and finalWidth/Height.
// A text watermark uses the job's current randomNumber and sequenceNumber.
EncodedFile EncodeOneFile(ConversionJob& job, const Settings& settings);

// Names an encoded file with the job's current numbers and the time `localNow` and
// writes it atomically. Sets outputPath and tempPath. False when there are no bytes,
// the name is the input itself, or the write fails (an earlier file stays as it was).
bool WriteEncodedFile(
    ConversionJob& job, const Settings& settings, EncodedFile& file, const QDateTime& localNow);

// The folder a file of the job is written to: the output folder, followed by the
// input's subfolder when subfolders are kept.
QString OutputFolderOf(const ConversionJob& job, const Settings& settings);

// EncodeOneFile and WriteEncodedFile in one go. False when the file could not be converted.
bool ConvertOneFile(ConversionJob& job, const Settings& settings);

// True when the text watermark's pixels depend on %n% or %rnd%, that is on how many
// files before it were converted.
bool WatermarkUsesNumbers(const Settings& settings);
