// The program's side of pixwright-metadata.so: its definitions of the carried-metadata
// functions, forwarding to the module's table. The module is loaded by the first of them that
// is called, once per process (the threads that call at the same time wait for it), and stays
// loaded. Without the module the outputs keep the decoder's metadata, as they do for an input
// that Exiv2 cannot read, and one line on standard error says so. Tests that link the engine
// directly get the real functions.
#include "engine/metadata_module.h"

namespace {

// The module's table, loading the module on the first call; null when it cannot be had.
const MetadataModuleTable* Module()
{
    static const auto* const table = reinterpret_cast<const MetadataModuleTable*>(LoadProgramModule(kMetadataModule));
    return table;
}

} // namespace

CarriedMetadata ReadCarriedMetadata(const QString& inputPath)
{
    const MetadataModuleTable* module = Module();
    return module ? module->readCarriedMetadata(inputPath) : CarriedMetadata();
}

QByteArray WriteCarriedMetadata(QByteArray encoded, CarriedMetadata metadata, const MetadataTarget& target)
{
    // Nothing was read without the module, so there is nothing to write and no need to load it.
    if (!metadata.hasAnything())
        return encoded;
    const MetadataModuleTable* module = Module();
    return module ? module->writeCarriedMetadata(std::move(encoded), std::move(metadata), target) : encoded;
}
