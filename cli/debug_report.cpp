/*
 * Builds the console run's debug report by walking kReportGroups in order, appending each group's
 * lines and stopping after the first group whose check is at or past the run's refusal. Each group
 * is a lambda from the plan and settings to its lines; groups for optional steps go through When,
 * so a step that is off adds nothing. The stop test compares RunCheck values with <=, so it
 * depends on the enum being declared in the order the checks are made.
 */
#include "cli/debug_report.h"

#include "cli/batch_debug_lines.h"

#include <optional>

namespace {

QStringList One(const QString& line)
{
    return {line};
}

// The caller's lines are built before this is called, so a group's helper still runs when its
// switch is off; only its result is dropped.
QStringList When(bool on, const QStringList& lines)
{
    return on ? lines : QStringList();
}

// One group of the report: its lines, and the last check made once they are printed (a
// refusal at or before it ends the report there).
struct ReportGroup
{
    // A plain function pointer, so every lambda in the table must capture nothing.
    QStringList (*lines)(const RunPlan& plan, const Settings& s);
    // Empty for a group after which a refusal is never looked at; such a group always lets the
    // walk go on.
    std::optional<RunCheck> through;
};

// clang-format off
const ReportGroup kReportGroups[] = {
    { [](const RunPlan& p, const Settings&) { return One(QStringLiteral("Input: ") + p.input); },
      RunCheck::InputFolder },
    { [](const RunPlan& p, const Settings&) { return One(QStringLiteral("Output: ") + p.outputGiven); },
      RunCheck::OutputFolder },
    { [](const RunPlan& p, const Settings&) { return One(QStringLiteral("Conversion: ") + p.outputExtension); },
      RunCheck::ConversionType },
    { [](const RunPlan& p, const Settings& s) { return InputFamilyDebugLines(p.inputFamily, s); },
      std::nullopt },
    { [](const RunPlan& p, const Settings& s) { return OutputFormatDebugLines(p.outputExtension, s); },
      RunCheck::Quality },
    { [](const RunPlan&, const Settings& s) { return When(s.transform.doImageRotation, RotationDebugLines(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.transform.doImageResize, One(WidthDebugLine(s))); },
      RunCheck::Width },
    { [](const RunPlan&, const Settings& s) { return When(s.transform.doImageResize, One(HeightDebugLine(s))); },
      RunCheck::Height },
    { [](const RunPlan&, const Settings& s) { return When(s.transform.doImageResize, ResizeOptionDebugLines(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return FlipDebugLines(s); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageColorCorrection, One(BrightnessDebugLine(s))); },
      RunCheck::Brightness },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageColorCorrection, One(ContrastDebugLine(s))); },
      RunCheck::Contrast },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageColorCorrection, One(GammaDebugLine(s))); },
      RunCheck::Gamma },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageColorCorrection, One(InvertDebugLine(s))); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return One(GreyscaleDebugLine(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageThreshold, One(ThresholdDebugLine(s))); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.adjustment.doImageDither, One(DitherDebugLine(s))); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return One(FrameDebugLine(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.frame.doFrame == 1, FrameDetailDebugLines(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return One(WatermarkDebugLine(s)); },
      std::nullopt },
    { [](const RunPlan&, const Settings& s) { return When(s.watermark.doWatermark == 1, TextWatermarkDebugLines(s)); },
      RunCheck::WatermarkFont },
    { [](const RunPlan&, const Settings& s) { return When(s.watermark.doWatermark == 2, ImageWatermarkDebugLines(s)); },
      RunCheck::WatermarkImage },
    { [](const RunPlan&, const Settings& s) { return NamingDebugLines(s); },
      std::nullopt },
};
// clang-format on

} // namespace

QStringList DebugReport(const RunPlan& plan, const Settings& settings)
{
    QStringList report;
    // A refusal at OutputFolder passes the Input group when InputFolder is declared before it,
    // then stops right after the Output line, since OutputFolder <= OutputFolder holds.
    for (const ReportGroup& group : kReportGroups) {
        report += group.lines(plan, settings);
        // A refused check with no group of its own, such as OutputBpp, ends the report after the
        // first later group whose check is not declared before it; with no refusal every group's
        // lines are printed.
        if (plan.refusal && group.through && *plan.refusal <= *group.through)
            break;
    }
    return report;
}
