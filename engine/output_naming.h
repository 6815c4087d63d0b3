#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// What the naming tokens read for one file. Filled per file, so that several files
// can be named at once without touching the process-wide records.
struct NamingValues
{
    QString inputPath; // the input file; folders end at "/" or "\"
    QString outputExtension; // as stored: lower case, no dot
    int32_t outputBpp = 0; // the bit depth the file is written with
    int32_t finalWidth = 0;
    int32_t finalHeight = 0;
    int32_t randomNumber = 0;
    int32_t sequenceNumber = 0;
    QDateTime localNow; // the local date and time the name is given at; invalid gives zeros
};

// The default filename mask, also used when the mask is empty.
inline constexpr char16_t kDefaultFilenameMask[] = u"%filename%.%ext%";

// The per-file values of `job`: the written depth is the automatic choice for the
// output format when the job asks for it, else the job's own depth.
NamingValues NamingValuesOf(const ConversionJob& job, const QDateTime& localNow);

// The output file name, without folder, that `mask` gives: the mask is lower-cased
// (an empty one means "%filename%.%ext%") and its tokens are expanded in their fixed
// order. Nothing is checked or added; the result may be empty or hold any character.
QString OutputFileName(const QString& mask, const NamingValues& values);

// The watermark `text` with its tokens, found in any letter case, expanded in their
// fixed order; literal text keeps its case. Fewer than two "%" leave it unchanged,
// and "%eol%" is left for the watermark to break lines at.
QString ExpandWatermarkText(const QString& text, const NamingValues& values);

// A filename-mask token and what it stands for, in the order the tokens are expanded.
struct NamingTokenDoc
{
    QString token;
    QString meaning;
};
std::vector<NamingTokenDoc> NamingTokenDocs();
