#pragma once

#include "core/settings.h"
#include "engine/watermark_font.h"

#include <QString>
#include <optional>

// The checks a run passes before any file is converted, in the order they are made. A run
// is refused at the first check that fails; the front end puts the check into words.
enum class RunCheck
{
    InputFile, // a file or list file that is missing or empty
    InputFolderClimbs, // an input folder that climbs out with ".." ("..", "./../x", "a/../../x")
    InputFolder, // an input folder that is not an existing folder
    OutputFolderClimbs,
    OutputFolder,
    ConversionType, // not an output format
    OutputBpp, // the format's depth setting is not one of its depths
    Quality, // the format's quality setting is outside its range
    Width, // resize to a width of 0
    Height,
    Brightness,
    Contrast,
    Gamma,
    WatermarkFont, // the text watermark's font cannot be had
    WatermarkImage, // the picture watermark's file is missing or empty
};

// What a console run names: its input (a file, list file or folder), its output folder
// (empty: beside the input), its output extension (empty: the first format) and the folder
// that relative folders lie below (the working folder).
struct ConsoleRunPaths
{
    QString input;
    QString output;
    QString extension;
    QString relativeBase; // ending in "/"
};

// What the checks of a run found, as far as they got.
struct RunPlan
{
    QString input; // as given
    QString listFile; // the single file or list file, when the input names a file
    QString baseFolder; // the input folder, ending in "/", when the input names a folder
    QString outputGiven; // as given, or the input's own folder
    QString outputFolder; // ending in "/", existing
    QString outputExtension;
    QString inputFamily;
    std::optional<RunCheck> refusal; // the check that failed, if one did
    WatermarkFontLease font; // loaded when a text watermark is on and its font was found
};

// The checks of a console run: its paths, then CheckRunSettings.
RunPlan CheckConsoleRun(const ConsoleRunPaths& paths, const Settings& settings);

// The checks of the settings a run of `extension` uses, in order; loads the text
// watermark's font into `font`. No value when every check passes.
std::optional<RunCheck> CheckRunSettings(
    const QString& extension, const Settings& settings, WatermarkFontLease& font);
