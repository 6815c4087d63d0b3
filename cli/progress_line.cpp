/*
 * Composes the progress line's text and measures text in terminal columns. ProgressLineText builds
 * the count, bar, masked file name and times, then tries three layouts from fullest to barest;
 * ShortenToColumns and Within cut the name and the whole line by column width, which
 * CodePointWidth decides point by point. TerminalColumns and ProgressLineWanted ask standard error
 * whether it is a terminal and how wide.
 */
#include "cli/progress_line.h"

#include "core/run_estimate.h"

#include <QFileInfo>
#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kBarCells = 20;
constexpr int kShortestName = 8; // columns a shortened name keeps at least
const QString kCut = QStringLiteral("...");

int CodePointWidth(char32_t c)
{
    // clang-format off
    constexpr struct { char32_t first, last; } kWide[] = {
        { 0x1100, 0x115F }, { 0x2E80, 0x303E }, { 0x3041, 0x33FF }, { 0x3400, 0x4DBF },
        { 0x4E00, 0x9FFF }, { 0xA000, 0xA4CF }, { 0xAC00, 0xD7A3 }, { 0xF900, 0xFAFF },
        { 0xFE30, 0xFE4F }, { 0xFF00, 0xFF60 }, { 0xFFE0, 0xFFE6 }, { 0x1F300, 0x1F64F },
        { 0x1F900, 0x1F9FF }, { 0x20000, 0x3FFFD },
    };
    // clang-format on
    const QChar::Category category = QChar::category(c);
    // Marks are tested before the wide ranges, so a combining mark counts zero columns wherever it
    // falls.
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
        return 0;
    for (const auto& range : kWide) {
        if (c >= range.first && c <= range.last)
            return 2;
    }
    return 1;
}

// The text with every character that a terminal would act on (line breaks, escapes,
// other controls, a lone surrogate) as "?".
QString Printable(const QString& text)
{
    QString printable;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool acts = category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Other_Surrogate || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
        if (acts)
            printable += QLatin1Char('?');
        else
            printable += QString::fromUcs4(&c, 1);
    }
    return printable;
}

// The first (from the front) or last code points of `text` that fill at most `columns`.
QString Within(const QString& text, int columns, bool fromFront)
{
    const QList<uint> points = text.toUcs4();
    qsizetype count = 0;
    int used = 0;
    while (count < points.size()) {
        const char32_t c = points[fromFront ? count : points.size() - 1 - count];
        // Stops at the first point that would not fit, so a wide character at the edge leaves a
        // column unused: two wide characters in 3 columns give one character filling 2 columns.
        if (used + CodePointWidth(c) > columns)
            break;
        used += CodePointWidth(c);
        ++count;
    }
    const uint* start = points.constData() + (fromFront ? 0 : points.size() - count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(start), count);
}

// The text when it fits in `columns`, else its head and tail around "...".
QString ShortenToColumns(const QString& text, int columns)
{
    if (TerminalWidth(text) <= columns)
        return text;
    // Three columns go to "..." and the head takes the larger half: 12 columns give room 9, head
    // 5, tail 4. The floor of 2 keeps a point on each side even when columns is tiny; the caller's
    // final cut trims what is left over.
    const int room = std::max(columns - int(kCut.size()), 2);
    return Within(text, room - room / 2, true) + kCut + Within(text, room / 2, false);
}

} // namespace

int TerminalWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += CodePointWidth(c);
    return width;
}

QString ProgressLineText(const ProgressLineState& state, int columns)
{
    const int room = std::max(columns - 1, 1);
    // A run of zero files divides by 1, and done is held within 0..files so the bar never
    // overfills; the count still shows state.files as given.
    const int32_t files = std::max(state.files, 1);
    const int32_t done = std::clamp(state.done, 0, files);

    const QString count = QStringLiteral("%1/%2").arg(done).arg(state.files);
    // Widened to 64 bits before multiplying; 173 of 345 gives 3460 / 345 = 10 filled cells.
    const int filled = int(int64_t(done) * kBarCells / files);
    const QString bar = QLatin1Char('[') + QString(filled, u'#') + QString(kBarCells - filled, u'.')
        + QLatin1Char(']');
    const int64_t left = TimeLeftMs(state.files, state.processed, state.lastFileMs);
    const QString times = FormatDuration(state.elapsedMs) + QStringLiteral(" elapsed, ")
        + (state.lastFileMs > 0 ? FormatDuration(left) : QStringLiteral("--:--:--")) + QStringLiteral(" left");
    const QString name = Printable(QFileInfo(state.currentName).fileName());

    // The parts around the name, from the fullest to the barest.
    const QString heads[] = {count + u' ' + bar + u' ', count + u' ', count + u' '};
    const QString tails[] = {QStringLiteral("  ") + times, QStringLiteral("  ") + times, QString()};
    for (int i = 0; i < 3; ++i) {
        const int nameRoom = room - TerminalWidth(heads[i]) - TerminalWidth(tails[i]);
        // A layout is taken when the name gets 8 columns, or its whole width if shorter; the third
        // is taken regardless, and the final cut to room trims heads and tails that alone
        // overflow.
        if (nameRoom >= std::min(kShortestName, TerminalWidth(name)) || i == 2)
            return Within(heads[i] + ShortenToColumns(name, std::max(nameRoom, 0)) + tails[i], room, true);
    }
    return {};
}

int TerminalColumns()
{
    winsize size{};
    // A zero column count is treated as unknown, the same as a failed call.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool ProgressLineWanted(bool quiet)
{
    return !quiet && isatty(STDERR_FILENO);
}
