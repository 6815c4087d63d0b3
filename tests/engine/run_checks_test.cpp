/*
 * Exercises the console run checks. CheckConsoleRun takes the input and output paths, the output
 * extension and a base folder for relative paths, together with the settings. It returns a RunPlan
 * that either names the first check that refused the run or holds the folders, list file,
 * extension and input family the run will use. The tests build their inputs in a temporary folder
 * and start from console defaults, changing at most one group of settings per case. The last test
 * covers CheckRunSettings loading the text watermark font into a lease that can be moved.
 */
#include "engine/run_checks.h"

#include "core/format_registry.h"
#include "core/settings.h"
#include "core/settings_fields.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

Settings ConsoleDefaults()
{
    // Settings as ResetSettings leaves them with its second argument true; each case then changes
    // only what it tests.
    Settings settings;
    ResetSettings(settings, true);
    return settings;
}

} // namespace

TEST(RunChecks, EachCheckRefusesWithItsOwnName)
{
    // The format registry is filled before any check runs.
    FillFormatRegistry();
    const TempFolder temp;
    const QString in = temp.makeFolder("in");
    const QString out = temp.makeFolder("out");
    const QString file = temp.write("in/a.cr2", MakeJpeg(6, 4));
    // A file of no bytes, refused both as an input file and as a watermark picture.
    const QString empty = temp.write("empty.cr2", {});
    // makeFolder returns the folder with a trailing slash, which chopped(1) removes. The dots in
    // the folder name then look like an extension, yet the case expects the folder to pass.
    const QString dotted = temp.makeFolder("2024.06.15").chopped(1);

    struct Case
    {
        const char* label;
        ConsoleRunPaths paths;
        std::function<void(Settings&)> change;
        // nullopt when the run must pass; otherwise the one check expected to refuse it.
        std::optional<RunCheck> expected;
    };
    const auto none = [](Settings&) {};
    // clang-format off
    const Case cases[] = {
        { "passes",             { in, out, "png", {} },                 none,                                                 std::nullopt },
        { "a single file",      { file, out, "png", {} },               none,                                                 std::nullopt },
        { "empty file",         { empty, out, "png", {} },              none,                                                 RunCheck::InputFile },
        { "climbing input",     { "../in", out, "png", {} },            none,                                                 RunCheck::InputFolderClimbs },
        { "climbing inside",    { "./../in", out, "png", {} },          none,                                                 RunCheck::InputFolderClimbs },
        { "climbing later",     { "in/../../in", out, "png", {} },      none,                                                 RunCheck::InputFolderClimbs },
        { "down and back",      { "in/../in", out, "png", {} },         none,                                                 std::nullopt },
        { "a dotted folder",    { dotted, out, "png", {} },             none,                                                 std::nullopt },
        { "missing input",      { temp.file("gone"), out, "png", {} },  none,                                                 RunCheck::InputFolder },
        { "climbing output",    { in, "../out", "png", {} },            none,                                                 RunCheck::OutputFolderClimbs },
        { "missing output",     { in, temp.file("gone"), "png", {} },   none,                                                 RunCheck::OutputFolder },
        { "conversion",         { in, out, "jpeg", {} },                none,                                                 RunCheck::ConversionType },
        { "depth",              { in, out, "png", {} },                 [](Settings& s) { s.output.pngBpp = 16; },            RunCheck::OutputBpp },
        { "jpg quality",        { in, out, "jpg", {} },                 [](Settings& s) { s.output.jpgQuality = 0; },         RunCheck::Quality },
        { "webp quality",       { in, out, "webp", {} },                [](Settings& s) { s.output.webpQuality = 101; },      RunCheck::Quality },
        { "width",              { in, out, "png", {} },                 [](Settings& s) { s.transform.doImageResize = 1; s.transform.imageHeight = 5; }, RunCheck::Width },
        { "height",             { in, out, "png", {} },                 [](Settings& s) { s.transform.doImageResize = 1; s.transform.imageWidth = 5; },  RunCheck::Height },
        { "brightness",         { in, out, "png", {} },                 [](Settings& s) { s.adjustment.doImageColorCorrection = 1; s.adjustment.imageBrightness = 101; }, RunCheck::Brightness },
        { "contrast",           { in, out, "png", {} },                 [](Settings& s) { s.adjustment.doImageColorCorrection = 1; s.adjustment.imageContrast = -101; },  RunCheck::Contrast },
        { "gamma",              { in, out, "png", {} },                 [](Settings& s) { s.adjustment.doImageColorCorrection = 1; s.adjustment.imageGamma = 0; },        RunCheck::Gamma },
        { "font",               { in, out, "png", {} },                 [](Settings& s) { s.watermark.doWatermark = 1; s.watermark.font = "Pixwright Made Up Family"; }, RunCheck::WatermarkFont },
        { "watermark picture",  { in, out, "png", {} },                 [empty](Settings& s) { s.watermark.doWatermark = 2; s.watermark.image = empty; },                      RunCheck::WatermarkImage },
        // The first failing check is the one named.
        { "two failures",       { in, temp.file("gone"), "jpeg", {} },  none,                                                 RunCheck::OutputFolder },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Settings settings = ConsoleDefaults();
        c.change(settings);
        ConsoleRunPaths paths = c.paths;
        // Relative paths resolve against the temporary folder. So "in/../in" stays inside it and
        // passes, while "in/../../in" climbs out and is refused.
        paths.relativeBase = temp.file("");
        const RunPlan plan = CheckConsoleRun(paths, settings);
        EXPECT_EQ(plan.refusal, c.expected);
        // Every passing case uses the png extension and the `out` folder, so the plan must carry
        // both back unchanged.
        if (!c.expected) {
            EXPECT_EQ(plan.outputFolder, out);
            EXPECT_EQ(plan.outputExtension, "png");
        }
    }
}

TEST(RunChecks, WhatThePathChecksFound)
{
    FillFormatRegistry();
    const TempFolder temp;
    temp.makeFolder("in/sub");
    const QString file = temp.write("in/a.cr2", MakeJpeg(6, 4));
    const Settings settings = ConsoleDefaults();

    // A relative folder lies below the working folder; the output defaults to the input's folder.
    RunPlan plan = CheckConsoleRun({"./in/sub", {}, {}, temp.file("")}, settings);
    ASSERT_EQ(plan.refusal, std::nullopt);
    // The relative input comes back as a full folder with a trailing slash. With no output folder
    // given, the input folder is also the output folder, and the empty extension becomes the first
    // listed output extension.
    EXPECT_EQ(plan.baseFolder, temp.file("in/sub/"));
    EXPECT_EQ(plan.listFile, QString());
    EXPECT_EQ(plan.outputFolder, temp.file("in/sub/"));
    EXPECT_EQ(plan.outputExtension, OutputExtensions().value(0));
    EXPECT_EQ(plan.inputFamily, InputFamilies().value(0));

    // A file given as input becomes the list file and leaves the base folder empty. The given
    // output, empty here, becomes the file's own folder.
    plan = CheckConsoleRun({file, {}, "jpg", temp.file("")}, settings);
    ASSERT_EQ(plan.refusal, std::nullopt);
    EXPECT_EQ(plan.listFile, file);
    EXPECT_EQ(plan.baseFolder, QString());
    EXPECT_EQ(plan.outputGiven, temp.file("in/"));
}

TEST(RunChecks, TheTextWatermarkFontIsHeldForTheRun)
{
    Settings settings = ConsoleDefaults();
    settings.watermark.doWatermark = 1;
    settings.watermark.font = "Arial";
    settings.watermark.fontSize = 12;
    // CheckRunSettings loads the text watermark font into this lease when the checks pass. Moving
    // the lease hands the loaded font over and leaves the source reporting nothing loaded.
    WatermarkFontLease font;
    EXPECT_EQ(CheckRunSettings("png", settings, font), std::nullopt);
    EXPECT_TRUE(font.loaded());
    WatermarkFontLease moved = std::move(font);
    EXPECT_FALSE(font.loaded());
    EXPECT_TRUE(moved.loaded());
}
