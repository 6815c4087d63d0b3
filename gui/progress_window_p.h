#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The rules behind what the progress window shows, apart from the window, so that they can
// be checked without a run.

// The width of the file and time lines, in pixels.
inline constexpr int kProgressLineWidth = 280;

// The nine characters whose drawn width, divided by 9, is the character width used to
// shorten the file line.
inline constexpr char16_t kCharWidthSample[] = u"abc123:\\-";

// Where the controls go for a run of `files` files.
struct ProgressLayout
{
    bool timeLineShown = false; // only for more than four files
    int barY = 0; // the bar moves up into the time line's place when that is hidden
    int barMaximum = 0; // files + 1
};
ProgressLayout LayoutForFiles(int32_t files);

// The character width from the drawn width of kCharWidthSample; 7 when the sample is
// narrower than 9 pixels (nothing measured), so that no division by zero follows.
int CharWidthFromSample(int sampleWidth);

// What one reading of the run changes; an empty field leaves its control as it is.
struct ProgressView
{
    QString title;
    QString fileLine;
    std::optional<QString> timeLine;
    std::optional<int> bar;
};

// The display when `processed` has grown: the title with (processed/files), the file in
// work shortened to fit the line by `charWidth`, the time remaining (lastFileMs times the
// files not yet finished, the one in work included) when the time line is shown and the
// last file was measured, and the bar at `processed`.
ProgressView ViewOfProgress(
    int32_t files, int32_t processed, const QString& currentName, int64_t lastFileMs, int charWidth);

// The display when the run has ended. A stopped run says so in its title and file line;
// a complete one counts its converted files, shows no time left and fills the bar.
ProgressView ViewOfEnd(int32_t files, int32_t processed, int32_t converted, bool stopped);
