#include "engine/atomic_write.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kTempLetterCombinations = 26ull * 26 * 26 * 26 * 26;
// Odd and no multiple of 13, so that stepping by it visits every combination once
// before any repeats.
constexpr uint64_t kTempLetterStride = 4782969; // 3^14
constexpr int kTempFileAttempts = 32;

uint64_t RandomSeed()
{
    try {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) ^ static_cast<uint64_t>(::getpid());
    }
}

// The number behind the next five letters: a random start, then a fixed stride per
// call, so two calls of this process give the same letters only after 26^5 calls.
uint64_t NextTempLetterNumber()
{
    static const uint64_t start = RandomSeed() % kTempLetterCombinations;
    static std::atomic<uint64_t> calls{0};
    const uint64_t call = calls.fetch_add(1, std::memory_order_relaxed) % kTempLetterCombinations;
    return (start + call * kTempLetterStride) % kTempLetterCombinations;
}

// The temporary files that exist at this moment. A file is created and listed, and
// renamed or removed and taken off the list, under the lock, so that
// RemovePendingTempFiles sees every one of them.
struct PendingTempFiles
{
    std::mutex mutex;
    std::vector<QByteArray> paths;

    void dropLocked(const QByteArray& path)
    {
        const auto found = std::find(paths.begin(), paths.end(), path);
        if (found != paths.end())
            paths.erase(found);
    }
};

PendingTempFiles& Pending()
{
    // Never destroyed: a stop signal may remove the files while the process is ending.
    static PendingTempFiles* const pending = new PendingTempFiles;
    return *pending;
}

// Opens a new file of a fresh temporary name in `folder` ("" or ending in "/"), failing
// rather than opening a file that exists, and lists it as pending. The descriptor, or -1.
int OpenNewTempFile(const QString& folder, const QString& extension, QString& path)
{
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
        const QString candidate = folder + MakeTempName(QStringLiteral("pixwright"), QString()) + tail;
        const QByteArray name = QFile::encodeName(candidate);
        const std::lock_guard lock(Pending().mutex);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            Pending().paths.push_back(name);
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The folder of a path handed to the kernel: up to its last "/", the only separator the
// file system knows (a backslash is part of a Linux file name).
QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension a temporary file for `fileName` gets: its own when it is plain ASCII
// letters and digits, so the temporary name stays ASCII.
QString TempExtensionFor(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = fileName.mid(dot + 1);
    const bool plain = std::all_of(extension.begin(), extension.end(),
        [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    return plain ? extension : QString();
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QByteArray& bytes, const QString& path, std::error_code* error)
{
    AtomicFileWriter writer(path);
    if (writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.error();
    return false;
}

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : m_path(path)
{
    const QString folder = FolderOf(path);
    const QString fileName = path.mid(folder.size());
    if (fileName.isEmpty()) {
        fail(EISDIR);
        return;
    }
    m_fd = OpenNewTempFile(folder, TempExtensionFor(fileName), m_tempPath);
    if (m_fd < 0)
        fail(errno);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempPath.isEmpty())
        RemoveTempFile(m_tempPath);
}

bool AtomicFileWriter::fail(int code)
{
    // The reason is taken at the failing call, before anything else can change errno;
    // the first failure is the one reported.
    if (!m_error)
        m_error = std::error_code(code, std::generic_category());
    return false;
}

bool AtomicFileWriter::write(const QByteArray& bytes)
{
    if (m_error)
        return false;
    if (!WriteAll(m_fd, bytes.constData(), bytes.size()))
        return fail(errno);
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_error)
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    const QByteArray tempName = QFile::encodeName(m_tempPath);
    const std::lock_guard lock(Pending().mutex);
    // rename() replaces the old name in one step, also when the old file is read-only,
    // and refuses a folder; until then the old file stays as it was.
    if (::rename(tempName.constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(errno);
    Pending().dropLocked(tempName);
    m_tempPath.clear();
    return true;
}

QString MakeTempName(const QString& prefix, const QString& suffix)
{
    QString name = prefix;
    for (const char digit : QByteArray::number(QDateTime::currentSecsSinceEpoch())) {
        if (digit >= '0' && digit <= '9')
            name += QChar(u'a' + (digit - '0'));
    }
    uint64_t letters = NextTempLetterNumber();
    for (int i = 0; i < 5; ++i) {
        name += QChar(static_cast<char16_t>(u'a' + letters % 26));
        letters /= 26;
    }
    return name + suffix;
}

QString CreateTempFile(const QString& folder, const QString& extension)
{
    QString prefix = folder;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QString path;
    const int fd = OpenNewTempFile(prefix, extension, path);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

void RemoveTempFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const std::lock_guard lock(Pending().mutex);
    ::unlink(name.constData());
    Pending().dropLocked(name);
}

void RemovePendingTempFiles()
{
    // The lock is kept: the process is ending, and no file is created or renamed any more.
    Pending().mutex.lock();
    for (const QByteArray& name : Pending().paths)
        ::unlink(name.constData());
    Pending().paths.clear();
}
