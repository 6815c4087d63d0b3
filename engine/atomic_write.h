#pragma once

#include <QByteArray>
#include <QString>
#include <system_error>

// Writes `bytes` to a temporary file beside `path` and renames it over `path`; false on
// failure, which leaves no temporary file and any earlier file at `path` untouched, and
// sets `error` (when given) to the system's reason.
bool WriteFileAtomically(const QByteArray& bytes, const QString& path, std::error_code* error = nullptr);

// A file written in pieces to a temporary file beside `path`, which replaces `path` only
// when commit() succeeds. Until then, and after any failure, an earlier file at `path`
// stays as it was; a writer that is not committed removes its temporary file. error()
// holds the system's reason of the first failure.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything has failed.
    bool write(const QByteArray& bytes);
    // Closes the temporary file and renames it over `path`; false on failure.
    bool commit();
    std::error_code error() const { return m_error; }

private:
    bool fail(int code);

    QString m_path;
    QString m_tempPath;
    int m_fd = -1;
    std::error_code m_error;
};

// prefix + the seconds since 1970 with each digit as a letter (0 is a) + five letters that no
// other call of this process returns in the same second, from any thread + suffix.
QString MakeTempName(const QString& prefix, const QString& suffix);

// Creates a new empty file MakeTempName("pixwright", "") + "." + extension in `folder`, never
// an existing one; its path, empty when none could be created. RemoveTempFile removes it.
QString CreateTempFile(const QString& folder, const QString& extension);
void RemoveTempFile(const QString& path);

// Removes every temporary file of the writers above and of CreateTempFile that exists at
// this moment, for a process that is about to end: from then on no temporary file is
// created or renamed (the threads that try wait for the end), so no final name is
// half-written and no temporary file is left behind.
void RemovePendingTempFiles();
