#pragma once

#include "core/program_module.h"

#include <FreeImage.h>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The DevIL encoder, which only the psd, dds and pcx outputs use, lives in a module of its
// own, pixwright-devil.so, that the program loads when it first writes one of those formats:
// other runs never load DevIL. The table is all the program sees of it: the function of
// devil_save.h that encode.cpp calls. The program's own definition of it
// (devil_module_loader.cpp) forwards to it.
struct DevilModuleTable
{
    ProgramModuleHeader header;

    std::optional<QByteArray> (*encodeThroughDevil)(FIBITMAP* image, int32_t ilType, const QString& scratchFolder);
};

// Raised whenever the table or the types it passes change; a module of another build is refused.
inline constexpr int kDevilModuleVersion = 1;

inline constexpr ProgramModuleName kDevilModule = {"pixwright-devil.so", "pixwright_devil_module",
    kDevilModuleVersion, sizeof(DevilModuleTable), "the psd, dds and pcx outputs"};
extern "C" const DevilModuleTable* pixwright_devil_module();
