#pragma once

#include "core/program_module.h"
#include "engine/carried_metadata.h"

#include <QByteArray>
#include <QString>

// Exiv2, which only the outputs that carry the input's metadata use, lives in a module of its
// own, pixwright-metadata.so, that the program loads when it first reads an input's metadata:
// on the thread that reads it beside the first file's decode. Other runs, and -v and -h, never
// load Exiv2. The table is all the program sees of it: the functions of carried_metadata.h
// that the engine calls. The program's own definitions of them (metadata_module_loader.cpp)
// forward to it.
struct MetadataModuleTable
{
    ProgramModuleHeader header;

    CarriedMetadata (*readCarriedMetadata)(const QString& inputPath);
    QByteArray (*writeCarriedMetadata)(QByteArray encoded, CarriedMetadata metadata, const MetadataTarget& target);
};

// Raised whenever the table or the types it passes change; a module of another build is refused.
inline constexpr int kMetadataModuleVersion = 2;

inline constexpr ProgramModuleName kMetadataModule = {"pixwright-metadata.so", "pixwright_metadata_module",
    kMetadataModuleVersion, sizeof(MetadataModuleTable),
    "the input's Exif, IPTC and XMP in the outputs (they keep what the decoder hands over)"};
extern "C" const MetadataModuleTable* pixwright_metadata_module();
