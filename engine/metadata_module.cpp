// The entry point of pixwright-metadata.so: the table of the carried-metadata functions.
#include "engine/metadata_module.h"

namespace {

constexpr MetadataModuleTable kTable = {
    {kMetadataModuleVersion, sizeof(MetadataModuleTable)},
    ReadCarriedMetadata,
    WriteCarriedMetadata,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const MetadataModuleTable* pixwright_metadata_module()
{
    return &kTable;
}
