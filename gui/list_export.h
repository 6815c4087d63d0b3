#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

struct JobProgress;

// How an export of the input list ended.
struct ListExportOutcome
{
    bool written = false; // the list file now holds the rows saved
    int32_t saved = 0; // rows written
    QString problem; // the system's word for a failed write, when not written
};

// Writes `rows` to `path` as a list file: the UTF-8 byte order mark, then each row and
// CR LF, in order. The rows go to a temporary file beside `path` that replaces it only
// once it is complete, so a failed write leaves an earlier file whole. A row that holds a
// CR or LF cannot be one line and is passed over. The thread parks at the progress
// block's pause gate before each row, publishes the row number as `processed`, and ends
// early when stopped: the rows written so far are kept. Adds the rows written to
// `resultCount` (none when the write failed).
ListExportOutcome ExportThread(const QStringList& rows, const QString& path, JobProgress& progress);

// The number of bytes of value 10 in a file, read in blocks of 64 KiB; 0 when it
// cannot be read.
int64_t CountLineFeeds(const QString& path);
