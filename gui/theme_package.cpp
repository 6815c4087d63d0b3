/*
 * Reads theme packages, which are zip archives, through libzip, with limits on package size, entry
 * count and bytes read. open checks the file, opens the archive read-only and builds a
 * case-insensitive map from entry name to index. Only then does it drop the archive held before.
 * has, read and readStart consult that map. read and readStart both go through readUpTo, which
 * decompresses in 64 KiB pieces and stops at the requested count.
 */
#include "gui/theme_package.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {

constexpr qint64 kReadPiece = 64 * 1024;

struct EntryCloser
{
    // Closes an entry opened by zip_fopen_index when its unique_ptr goes out of scope, on every
    // return path of readUpTo.
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

} // namespace

ThemePackage::~ThemePackage()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool ThemePackage::open(const QString& path, QString* problem)
{
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QFileInfo info(path);
    // A missing file leaves the problem empty, which LoadThemeIcons takes as a reason not to
    // report.
    if (!info.exists())
        return fail({});
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));
    if (info.size() == 0)
        return fail(QStringLiteral("the file is empty"));
    if (info.size() > kMaxPackageBytes)
        return fail(QStringLiteral("larger than 50 MiB"));

    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t reason;
        // zip_open gives only an error code; a zip_error_t built from that code yields the message
        // text.
        zip_error_init_with_code(&reason, error);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return fail(QStringLiteral("not a zip archive (%1)").arg(why));
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // A negative count means libzip could not count the entries; it gets the same message as too
    // many entries.
    if (count < 0 || count > kMaxEntries) {
        zip_discard(archive);
        return fail(QStringLiteral("more than %1 entries").arg(kMaxEntries));
    }
    m_entries.clear();
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry whose stat fails or carries no name is skipped, and the open still succeeds.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size == 0)
            continue;
        // Names are stored in lower case, so lookups ignore letter case. Of two names that differ
        // only in case, the later index wins.
        m_entries.insert(QString::fromUtf8(stat.name).toLower(), i);
    }
    // The previous archive is released only after the new one has opened, so a failed open keeps
    // the old archive.
    if (m_archive)
        zip_discard(m_archive);
    m_archive = archive;
    if (problem)
        problem->clear();
    return true;
}

bool ThemePackage::has(const QString& name) const
{
    return m_entries.contains(name.toLower());
}

std::optional<QByteArray> ThemePackage::readUpTo(const QString& name, qint64 count, bool* more) const
{
    const auto found = m_entries.constFind(name.toLower());
    if (!m_archive || found == m_entries.constEnd())
        return std::nullopt;
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(m_archive, zip_uint64_t(*found), 0));
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    while (bytes.size() < count) {
        // Each read asks for at most 64 KiB and no more than is still needed, so the buffer grows
        // only by what the entry actually yields.
        const qint64 piece = std::min(kReadPiece, count - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + before, zip_uint64_t(piece));
        if (got < 0)
            return std::nullopt;
        // The buffer is cut back to the number of bytes zip_fread returned.
        bytes.resize(before + got);
        // A zero read means the entry ended before count bytes, so nothing more follows.
        if (got == 0) {
            *more = false;
            return bytes;
        }
    }
    char probe = 0;
    // Once count bytes are in, a one-byte probe tells whether the entry is longer. A 100-byte
    // entry read with count 100 gives 0 here, so more becomes false.
    const zip_int64_t after = zip_fread(file.get(), &probe, 1);
    if (after < 0)
        return std::nullopt;
    *more = after > 0;
    return bytes;
}

std::optional<QByteArray> ThemePackage::read(const QString& name, qint64 limit) const
{
    bool more = false;
    std::optional<QByteArray> bytes = readUpTo(name, limit, &more);
    // An entry that goes past limit is refused as a whole.
    if (!bytes || more)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> ThemePackage::readStart(const QString& name, qint64 count) const
{
    bool more = false;
    // The rest of a longer entry is ignored.
    return readUpTo(name, count, &more);
}
