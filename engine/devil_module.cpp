// The entry point of pixwright-devil.so: the table of the DevIL encoder.
#include "engine/devil_module.h"

#include "engine/devil_save.h"

namespace {

constexpr DevilModuleTable kTable = {
    {kDevilModuleVersion, sizeof(DevilModuleTable)},
    EncodeThroughDevIL,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const DevilModuleTable* pixwright_devil_module()
{
    return &kTable;
}
