#include "settings/config_file.h"

#include "core/format_registry.h"
#include "core/numbers.h"
#include "core/platform_paths.h"
#include "core/same_name.h"
#include "core/setting_rows.h"
#include "core/settings_fields.h"
#include "core/vendor.h"
#include "settings/ini_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The layout version that SaveConfig writes.
constexpr int32_t kCurrentLayout = 19;

// Out Folders Number sizes the window's folder history; outside its range the history
// would hold no entry or more than the box offers.
constexpr SettingRange kOutFoldersRange = SettingRowOf("Advanced", "Out Folders Number").range;
// The span of the gamma slider of the preferences window (and of the run checks).
constexpr float kMinGamma = 0.01f;
constexpr float kMaxGamma = 9.99f;

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether the current group holds the key: a present key reads the same whatever the
// default, an absent one reads each default.
bool HasKey(const IniStore& ini, const QString& key)
{
    return ini.readText(key, QStringLiteral("0")) != QStringLiteral("0")
        || ini.readText(key, QStringLiteral("1")) != QStringLiteral("1");
}

// Reads one setting into `target`; `fallback` is the same field of the record of defaults.
void ReadSetting(const IniStore& ini, const QString& key, SettingRef target, SettingRef fallback)
{
    std::visit(
        [&](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            const T defaultValue = *std::get<T*>(fallback);
            if constexpr (std::is_same_v<T, QString>) {
                *field = ini.readText(key, defaultValue);
            } else if constexpr (std::is_same_v<T, float>) {
                *field = ini.readFloat(key, defaultValue);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                // Dates are seconds in 64 bits: readInt would cut them at 2^31.
                *field = HasKey(ini, key) ? ParseLenientInteger(ini.readText(key, QString())) : defaultValue;
            } else {
                // An int8 field keeps the low eight bits of the number read.
                *field = T(ini.readInt(key, int32_t(defaultValue)));
            }
        },
        target);
}

void WriteSetting(IniStore& ini, const QString& key, SettingRef source)
{
    std::visit(
        [&](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, QString>)
                ini.writeText(key, *field);
            else if constexpr (std::is_same_v<T, float>)
                ini.writeFloat(key, *field);
            else if constexpr (std::is_same_v<T, int64_t>)
                ini.writeText(key, QString::number(qint64(*field)));
            else
                ini.writeInt(key, int32_t(*field));
        },
        source);
}

// The families (Input) or formats (Output) whose keys a section holds, in the order
// their keys are written; empty for the other sections.
QStringList OwnersOf(std::string_view section)
{
    if (SameName(section, "Input"))
        return InputFamilies();
    if (SameName(section, "Output"))
        return OutputExtensions();
    return {};
}

// Brings a record read from an older layout up to the current one, in layout order.
void UpgradeLayout(Settings& s, int32_t psdColorModel, int32_t tiffColorModel)
{
    const int32_t layout = s.general.cfg;
    if (layout < 11 && !s.advanced.filenameMask.contains(QStringLiteral("%ext%")))
        s.advanced.filenameMask += QStringLiteral(".%ext%");
    // Two choices were put in front of the old ones.
    if (layout < 14 && s.input.rawLoadAs != 0)
        s.input.rawLoadAs = int32_t(uint32_t(s.input.rawLoadAs) + 2u); // wraps, as a huge number may
    // The colour modes were once named "Color Model".
    if (layout < 19) {
        if (psdColorModel != 0)
            s.input.psdColorMode = psdColorModel;
        if (tiffColorModel != 0)
            s.output.tiffColorMode = tiffColorModel;
    }
}

// Values are taken as read except where the window could not work with them: those
// take their default or the nearest end of their range.
void KeepUsable(Settings& s, const Settings& defaults)
{
    int8_t& folders = s.advanced.outFoldersNumber;
    if (!kOutFoldersRange.contains(folders))
        folders = defaults.advanced.outFoldersNumber;
    float& gamma = s.adjustment.imageGamma;
    if (std::isnan(gamma))
        gamma = defaults.adjustment.imageGamma;
    else
        gamma = std::clamp(gamma, kMinGamma, kMaxGamma);
}

// Why a file that exists could not be opened as a configuration file.
QString UnreadableReason(const QString& path)
{
    const QFileInfo info(path);
    QString reason;
    if (info.isSymLink() && !info.exists()) {
        reason = QStringLiteral("is a link to a file that does not exist");
    } else if (info.isDir()) {
        reason = QStringLiteral("is a folder");
    } else if (!info.isFile()) {
        reason = QStringLiteral("is not a plain file");
    } else if (info.size() > IniStore::kMaxFileSize) {
        reason = QStringLiteral("is larger than 16 MiB");
    } else {
        QFile file(path);
        reason = file.open(QIODevice::ReadOnly)
            ? QStringLiteral("could not be read")
            : QStringLiteral("cannot be read (%1)").arg(file.errorString());
    }
    return QStringLiteral("The configuration file %1 %2; it is left as it is and not saved.")
        .arg(path, reason);
}

QString WriteProblem(const QString& path, const QString& reason)
{
    return QStringLiteral("The configuration file %1 could not be saved: %2.").arg(path, reason);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where the file is replaced: the file a symbolic link points to, so that the link stays.
QString ReplacedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

// Flushes a file's or folder's data to the disk; false when that fails.
bool SyncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes every section of `s` to the created document, each closed by "; ".
void WriteSections(IniStore& ini, Settings& s)
{
    std::string_view section;
    bool ownedWritten = false;
    for (const SettingRow& row : SettingRows()) {
        if (row.section != section) {
            if (!section.empty())
                ini.writeComment(QString());
            section = row.section;
            ownedWritten = false;
            ini.selectGroup(FromView(section));
        }
        if (!row.owner.empty()) {
            // The keys of the offered families or formats, in the order they are offered.
            if (ownedWritten)
                continue;
            ownedWritten = true;
            for (const QString& owner : OwnersOf(section)) {
                for (std::string_view key : OptionKeysOf(section, owner)) {
                    if (const SettingRow* owned = FindSettingRow(section, key))
                        WriteSetting(ini, FromView(owned->key), owned->field(s));
                }
            }
            continue;
        }
        if (SameName(section, "Window") && s.general.saveWindowPosition == 0)
            continue;
        const SettingRef field = row.field(s);
        if (field == SettingRef(&s.general.cfg))
            ini.writeInt(FromView(row.key), kCurrentLayout);
        else
            WriteSetting(ini, FromView(row.key), field);
    }
    if (!section.empty())
        ini.writeComment(QString());
}

} // namespace

QString ConfigFilePath()
{
    return ConfigFolder(QString::fromUtf8(vendor::kCompany), QString::fromUtf8(vendor::kProductKey))
        + QStringLiteral("config.ini");
}

ConfigLoadResult LoadConfig(Settings& settings)
{
    const QString path = settings.configPath;
    IniStore ini;
    if (path.isEmpty() || !ini.open(path)) {
        ResetSettings(settings, false);
        const QFileInfo info(path);
        if (path.isEmpty())
            return {false, false, QStringLiteral("No configuration file is named; nothing is saved.")};
        if (!info.exists() && !info.isSymLink())
            return {false, true, QString()};
        return {false, false, UnreadableReason(path)};
    }

    // The defaults of a key missing from an existing file: those of the window, except
    // that no layout version means the oldest and the window is not centred.
    Settings defaults = settings;
    ResetSettings(defaults, false);
    defaults.general.cfg = 0;
    defaults.window.x = 100;
    defaults.window.y = 100;
    defaults.transform.keepAspectRatio = 1;

    Settings loaded = defaults;
    std::string_view section;
    for (const SettingRow& row : SettingRows()) {
        if (row.section != section) {
            section = row.section;
            ini.selectGroup(FromView(section));
        }
        ReadSetting(ini, FromView(row.key), row.field(loaded), row.field(defaults));
    }
    ini.selectGroup(QStringLiteral("Input"));
    const int32_t psdColorModel = ini.readInt(QStringLiteral("PSD Color Model"), 0);
    ini.selectGroup(QStringLiteral("Output"));
    const int32_t tiffColorModel = ini.readInt(QStringLiteral("TIFF Color Model"), 0);
    ini.close();

    UpgradeLayout(loaded, psdColorModel, tiffColorModel);
    KeepUsable(loaded, defaults);
    settings = std::move(loaded);
    return {true, true, QString()};
}

ConfigSaveResult SaveConfig(const Settings& settings)
{
    const QString path = settings.configPath;
    if (path.isEmpty())
        return {false, QStringLiteral("No configuration file is named.")};
    const QString target = ReplacedPath(path);

    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return {false, WriteProblem(path, temporary.errorString())};
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    // The new file takes the permissions of the one it replaces.
    struct stat old = {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(QFile::encodeName(temporaryPath).constData(), old.st_mode & 07777);

    Settings record = settings; // the field accessors take a record they may change
    QString reason;
    IniStore ini;
    if (!ini.create(temporaryPath)) {
        reason = QStringLiteral("the temporary file could not be created");
    } else {
        WriteSections(ini, record);
        if (!ini.close())
            reason = QStringLiteral("the temporary file could not be written whole");
        else if (!SyncToDisk(temporaryPath))
            reason = QStringLiteral("the temporary file could not be flushed to the disk");
        else if (std::rename(
                     QFile::encodeName(temporaryPath).constData(), QFile::encodeName(target).constData())
            != 0)
            reason = ErrnoText(errno);
    }
    if (!reason.isEmpty()) {
        QFile::remove(temporaryPath);
        return {false, WriteProblem(path, reason)};
    }
    // The rename itself reaches the disk with its folder.
    SyncToDisk(QFileInfo(target).absolutePath());
    return {true, QString()};
}
