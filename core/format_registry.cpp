#include "core/format_registry.h"

// Placeholder until the registry tables land.
const QStringList& OutputExtensions()
{
    static const QStringList list { "bmp", "dds", "exr", "gif", "hdr", "ico", "j2k", "jng", "jp2", "jpg", "jxr", "pbm",
        "pcx", "pfm", "pgm", "png", "ppm", "psd", "tga", "tiff", "wbmp", "webp", "xpm" };
    return list;
}
const QStringList& InputFamilies()
{
    static const QStringList list { "raw" };
    return list;
}
FormatRegistry& AppRegistry()
{
    static FormatRegistry registry;
    return registry;
}
void FillFormatRegistry() { }
void BuildAcceptedInputExtensions() { }
