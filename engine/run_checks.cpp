#include "engine/run_checks.h"

#include "core/format_registry.h"
#include "core/input_scan.h"
#include "core/path_parts.h"
#include "core/setting_rows.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// True when, looking back from its end, a dot is met before any blank, "/" or "\"
// and that dot does not begin the last path component.
bool HasExtension(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u' ' || c == u'/' || c == u'\\')
            return false;
        if (c == u'.')
            return i > 0 && path[i - 1] != u'/' && path[i - 1] != u'\\';
    }
    return false;
}

// True when following the path's ".." steps would leave the folder it starts from (or
// the root): "..", "./../x", "a/../../x".
bool ClimbsOut(const QString& path)
{
    int depth = 0;
    for (const QStringView part : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            --depth;
        else if (part != u".")
            ++depth;
        if (depth < 0)
            return true;
    }
    return false;
}

// Resolves a folder typed on the command line: a path that climbs out with ".." is refused
// (`climbs`), a relative folder lies below `relativeBase` (the working folder), and the
// result must be an existing directory (`missing`). The folder ending in "/", or the
// failed check.
struct ResolvedFolder
{
    QString folder;
    std::optional<RunCheck> refusal;
};

ResolvedFolder ResolveFolder(QString path, const QString& relativeBase, RunCheck climbs, RunCheck missing)
{
    if (path.startsWith(QStringLiteral("..")) || ClimbsOut(path))
        return {{}, climbs};
    if (!path.startsWith(u'/')) {
        while (path.startsWith(QStringLiteral("./")))
            path.remove(0, 2);
        if (path == u".")
            path.clear();
        path.prepend(relativeBase);
    }
    if (!path.endsWith(u'/'))
        path += u'/';
    if (!QFileInfo(path).isDir())
        return {{}, missing};
    return {path, std::nullopt};
}

bool IsAllowedBpp(const QString& extension, int32_t bpp)
{
    if (bpp == 0)
        return true;
    const std::vector<int> allowed = BppListOf(extension);
    return std::find(allowed.begin(), allowed.end(), bpp) != allowed.end();
}

constexpr SettingRange kBrightnessRange = SettingRowOf("Adjustment", "Image Brightness").range;
constexpr SettingRange kContrastRange = SettingRowOf("Adjustment", "Image Contrast").range;

} // namespace

RunPlan CheckConsoleRun(const ConsoleRunPaths& paths, const Settings& settings)
{
    RunPlan plan;
    plan.input = paths.input;
    // An existing folder is a folder whatever its name ("2024.06.15"); the extension tells
    // only for a path that names nothing yet.
    if (!QFileInfo(paths.input).isDir() && HasExtension(paths.input)) {
        plan.listFile = paths.input;
        if (FileSize(paths.input) <= 0) {
            plan.refusal = RunCheck::InputFile;
            return plan;
        }
    } else {
        ResolvedFolder input = ResolveFolder(
            paths.input, paths.relativeBase, RunCheck::InputFolderClimbs, RunCheck::InputFolder);
        if (input.refusal) {
            plan.refusal = input.refusal;
            return plan;
        }
        plan.baseFolder = input.folder;
    }

    plan.outputGiven = paths.output.isEmpty()
        ? FolderPart(plan.baseFolder.isEmpty() ? plan.listFile : plan.baseFolder)
        : paths.output;
    ResolvedFolder output = ResolveFolder(
        plan.outputGiven, paths.relativeBase, RunCheck::OutputFolderClimbs, RunCheck::OutputFolder);
    if (output.refusal) {
        plan.refusal = output.refusal;
        return plan;
    }
    plan.outputFolder = output.folder;

    plan.inputFamily = InputFamilies().value(0);
    plan.outputExtension = paths.extension.isEmpty() ? OutputExtensions().value(0) : paths.extension;
    if (!OutputExtensions().contains(plan.outputExtension, Qt::CaseSensitive)) {
        plan.refusal = RunCheck::ConversionType;
        return plan;
    }
    plan.refusal = CheckRunSettings(plan.outputExtension, settings, plan.font);
    return plan;
}

std::optional<RunCheck> CheckRunSettings(
    const QString& extension, const Settings& settings, WatermarkFontLease& font)
{
    const int32_t* bpp = OutputBppSetting(extension, settings);
    if (!bpp || !IsAllowedBpp(extension, *bpp))
        return RunCheck::OutputBpp;
    if (!QualityAccepted(extension, settings))
        return RunCheck::Quality;

    const TransformSettings& t = settings.transform;
    if (t.doImageResize && t.imageWidth == 0)
        return RunCheck::Width;
    if (t.doImageResize && t.imageHeight == 0)
        return RunCheck::Height;

    const AdjustmentSettings& a = settings.adjustment;
    if (a.doImageColorCorrection) {
        if (!kBrightnessRange.contains(a.imageBrightness))
            return RunCheck::Brightness;
        if (!kContrastRange.contains(a.imageContrast))
            return RunCheck::Contrast;
        // Compared in single precision, so 0.01 and 9.99 themselves pass; NaN fails.
        if (!(a.imageGamma >= 0.01f && a.imageGamma <= 9.99f))
            return RunCheck::Gamma;
    }

    const WatermarkSettings& w = settings.watermark;
    if (w.doWatermark == 1 && !font.load(w))
        return RunCheck::WatermarkFont;
    if (w.doWatermark == 2 && FileSize(w.image) <= 0)
        return RunCheck::WatermarkImage;
    return std::nullopt;
}
