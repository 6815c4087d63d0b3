// The program's side of pixwright-devil.so: its definition of the DevIL encoder, forwarding
// to the module's table. The module is loaded when the first psd, dds or pcx is written, once
// per process, and stays loaded. Tests that link the engine directly get the real function.
#include "engine/devil_module.h"

#include "engine/devil_save.h"

namespace {

// The module's table, loading the module on the first call; null when it cannot be had
// (said once on standard error).
const DevilModuleTable* Module()
{
    static const auto* const table = reinterpret_cast<const DevilModuleTable*>(LoadProgramModule(kDevilModule));
    return table;
}

} // namespace

std::optional<QByteArray> EncodeThroughDevIL(FIBITMAP* image, int32_t ilType, const QString& scratchFolder)
{
    const DevilModuleTable* module = Module();
    return module ? module->encodeThroughDevil(image, ilType, scratchFolder) : std::nullopt;
}
