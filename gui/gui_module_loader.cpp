// The program's side of pixwright-gui.so: its definitions of the window's entry points and of
// the drawing functions that need Qt's GUI layer, each forwarding to the module's table. The
// module is loaded on first use, once per process, and stays loaded. Tests and tools that
// link the gui and drawing libraries directly get the real functions instead of these.
#include "gui/gui_module.h"

#include "engine/watermark_font.h"
#include "gui/window_start.h"

#include <atomic>

namespace {

// Set once the module's table is in hand; read without loading by the calls that have
// nothing to do before the module was ever used.
std::atomic<const GuiModuleTable*> g_loaded{nullptr};

const GuiModuleTable* OpenGuiModule()
{
    const auto* table = reinterpret_cast<const GuiModuleTable*>(LoadProgramModule(kGuiModule));
    g_loaded.store(table, std::memory_order_release);
    return table;
}

// The module's table, loading the module on the first call; null when it cannot be had
// (said once on standard error).
const GuiModuleTable* Module()
{
    static const GuiModuleTable* const table = OpenGuiModule();
    return table;
}

// The table only when the module has been loaded already.
const GuiModuleTable* LoadedModule()
{
    return g_loaded.load(std::memory_order_acquire);
}

} // namespace

int RunWindowMode(int argc, char** argv)
{
    const GuiModuleTable* module = Module();
    return module ? module->runWindowMode(argc, argv) : 1;
}

int RunSideMode(const QString& mode, const QString& argument, int argc, char** argv)
{
    const GuiModuleTable* module = Module();
    return module ? module->runSideMode(mode, argument, argc, argv) : 1;
}

Bitmap DrawFrameOverlay(const FramePaint& frame, const PixelArea& area)
{
    const GuiModuleTable* module = Module();
    return module ? module->drawFrameOverlay(frame, area) : Bitmap();
}

bool SetTextFont(const FontRequest& font)
{
    const GuiModuleTable* module = Module();
    return module && module->setTextFont(font);
}

void ClearTextFont()
{
    if (const GuiModuleTable* module = LoadedModule())
        module->clearTextFont();
}

bool HasTextFont()
{
    const GuiModuleTable* module = LoadedModule();
    return module && module->hasTextFont();
}

std::optional<TextMeasure> MeasureTextLines(const QStringList& lines, bool antialias)
{
    const GuiModuleTable* module = LoadedModule();
    return module ? module->measureTextLines(lines, antialias) : std::nullopt;
}

Bitmap DrawTextOverlay(const TextPaint& text)
{
    const GuiModuleTable* module = LoadedModule();
    return module ? module->drawTextOverlay(text) : Bitmap();
}

Bitmap LoadPictureOverlay(const QString& path, int opacity, bool greyscale)
{
    const GuiModuleTable* module = Module();
    return module ? module->loadPictureOverlay(path, opacity, greyscale) : Bitmap();
}

bool LoadWatermarkFont(const WatermarkSettings& watermark)
{
    const GuiModuleTable* module = Module();
    return module && module->loadWatermarkFont(watermark);
}

void ReleaseWatermarkFont()
{
    if (const GuiModuleTable* module = LoadedModule())
        module->releaseWatermarkFont();
}
