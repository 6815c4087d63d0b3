#pragma once

#include "core/program_module.h"
#include "engine/drawing.h"

#include <QString>
#include <QStringList>
#include <optional>

struct WatermarkSettings;

// The window and Qt's GUI layer live in a module of their own, pixwright-gui.so, that the
// program loads when a run first draws (a frame, a text or picture watermark) or when the
// window or a side mode opens; a console run that draws nothing never loads Qt Gui, Widgets,
// Network, libzip or fontconfig. The module takes the program's core, settings and engine
// from the program itself, so every process-wide record exists once.
//
// This table is all the program sees of the module: the entry points of window_start.h, and
// the drawing functions of drawing.h and watermark_font.h that need Qt's GUI layer. The
// program's own definitions of those functions (gui_module_loader.cpp) forward to it.
struct GuiModuleTable
{
    // kGuiModuleVersion and sizeof(GuiModuleTable) of the build that made the module.
    ProgramModuleHeader header;

    int (*runWindowMode)(int argc, char** argv);
    int (*runSideMode)(const QString& mode, const QString& argument, int argc, char** argv);

    Bitmap (*drawFrameOverlay)(const FramePaint& frame, const PixelArea& area);
    bool (*setTextFont)(const FontRequest& font);
    void (*clearTextFont)();
    bool (*hasTextFont)();
    std::optional<TextMeasure> (*measureTextLines)(const QStringList& lines, bool antialias);
    Bitmap (*drawTextOverlay)(const TextPaint& text);
    Bitmap (*loadPictureOverlay)(const QString& path, int opacity, bool greyscale);

    bool (*loadWatermarkFont)(const WatermarkSettings& watermark);
    void (*releaseWatermarkFont)();
};

// Raised whenever the table or the types it passes change; a module of another build is refused.
inline constexpr int kGuiModuleVersion = 1;

// The module's file, and the one symbol it exports: a C function returning its table.
inline constexpr ProgramModuleName kGuiModule = {"pixwright-gui.so", "pixwright_gui_module", kGuiModuleVersion,
    sizeof(GuiModuleTable), "the window and drawing"};
extern "C" const GuiModuleTable* pixwright_gui_module();
