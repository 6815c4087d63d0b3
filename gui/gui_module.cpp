// The entry point of pixwright-gui.so: the table of the functions the program reaches through it.
#include "gui/gui_module.h"

#include "engine/watermark_font.h"
#include "gui/window_start.h"

namespace {

// clang-format off
constexpr GuiModuleTable kTable = {
    {kGuiModuleVersion, sizeof(GuiModuleTable)},
    RunWindowMode,
    RunSideMode,
    static_cast<Bitmap (*)(const FramePaint&, const PixelArea&)>(DrawFrameOverlay),
    SetTextFont,
    ClearTextFont,
    HasTextFont,
    MeasureTextLines,
    DrawTextOverlay,
    LoadPictureOverlay,
    LoadWatermarkFont,
    ReleaseWatermarkFont,
};
// clang-format on

} // namespace

extern "C" __attribute__((visibility("default"))) const GuiModuleTable* pixwright_gui_module()
{
    return &kTable;
}
