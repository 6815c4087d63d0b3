#pragma once

#include <QByteArray>
#include <QString>
#include <system_error>

// Writes `bytes` to a temporary file beside `path` and renames it over `path`; false on
// failure, which leaves no temporary file and any earlier file at `path` untouched, and
// sets `error` (when given) to the system's reason.
bool WriteFileAtomically(const QByteArray& bytes, const QString& path, std::error_code* error = nullptr);

// prefix + the seconds since 1970 with each digit as a letter (0 is a) + five letters that no
// other call of this process returns in the same second, from any thread + suffix.
QString MakeTempName(const QString& prefix, const QString& suffix);

// Creates a new empty file MakeTempName("pixwright", "") + "." + extension in `folder`, never
// an existing one; its path, empty when none could be created. RemoveTempFile removes it.
QString CreateTempFile(const QString& folder, const QString& extension);
void RemoveTempFile(const QString& path);

// Removes every temporary file of WriteFileAtomically and CreateTempFile that exists at
// this moment, for a process that is about to end: from then on no temporary file is
// created or renamed (the threads that try wait for the end), so no final name is
// half-written and no temporary file is left behind.
void RemovePendingTempFiles();
