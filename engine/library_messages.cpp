#include "engine/library_messages.h"

#include <FreeImage.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

using MessageMode = LibraryMessageMode;

// Until installed, LibRaw's reports go to standard error as LibRaw wrote them.
std::atomic<MessageMode> g_messageMode{MessageMode::LibraryDefault};

std::string OrUnknownFile(const char* file)
{
    return file ? std::string(file) : std::string("unknown file");
}

void OnFreeImageMessage(FREE_IMAGE_FORMAT format, const char* message)
{
    if (g_messageMode.load() != MessageMode::Debug)
        return;
    const char* plugin = FreeImage_GetFormatFromFIF(format);
    WriteLibraryMessageLine(std::string("FreeImage") + (plugin ? std::string(" ") + plugin : std::string()) + ": "
        + (message ? message : ""));
}

using TiffHandler = void (*)(const char* module, const char* format, va_list arguments);
using TiffSetHandler = TiffHandler (*)(TiffHandler handler);

void OnTiffMessage(const char* module, const char* format, va_list arguments)
{
    if (g_messageMode.load() != MessageMode::Debug || !format)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    WriteLibraryMessageLine(std::string("libtiff: ") + (module ? std::string(module) + ": " : std::string()) + text);
}

// libtiff's default handlers print to standard error. FreeImage never replaces them, and it
// offers no way to, so they are set in libtiff itself. Looked up at run time: Debian's FreeImage
// loads the shared libtiff, while a FreeImage that carries its own copy hides it and leaves
// nothing to find (then its TIFF messages stay where that copy sends them).
void InstallTiffHandlers()
{
    for (const char* setter : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"}) {
        if (void* symbol = dlsym(RTLD_DEFAULT, setter))
            reinterpret_cast<TiffSetHandler>(symbol)(OnTiffMessage);
    }
}

void ReportLibRaw(const std::string& text)
{
    switch (g_messageMode.load()) {
    case MessageMode::LibraryDefault:
        WriteLibraryMessageLine(text);
        break;
    case MessageMode::Debug:
        WriteLibraryMessageLine("LibRaw: " + text);
        break;
    case MessageMode::Drop:
        break;
    }
}

} // namespace

// LibRaw prints a damaged file's "unknown file: Unexpected end of file" and "data corrupted at"
// (and "Out of memory in") from these two callbacks, which every LibRaw object points at unless
// its owner sets others; FreeImage makes its LibRaw objects privately and sets none. LibRaw's
// shared library refers to them through the dynamic symbol table, so these definitions in the
// program take their place for every LibRaw object in the process.
LibraryMessageMode CurrentLibraryMessageMode()
{
    return g_messageMode.load();
}

// One fwrite per line: the stream lock keeps lines of different threads whole.
void WriteLibraryMessageLine(std::string line)
{
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

extern "C" void default_data_callback(void*, const char* file, const int offset)
{
    if (offset < 0)
        ReportLibRaw(OrUnknownFile(file) + ": Unexpected end of file");
    else
        ReportLibRaw(OrUnknownFile(file) + ": data corrupted at " + std::to_string(offset));
}

extern "C" void default_memory_callback(void*, const char* file, const char* where)
{
    ReportLibRaw(OrUnknownFile(file) + ": Out of memory in " + (where ? where : ""));
}

void InstallLibraryMessageHandlers(bool debug)
{
    g_messageMode.store(debug ? MessageMode::Debug : MessageMode::Drop);
    static std::once_flag installed;
    std::call_once(installed, [] {
        FreeImage_SetOutputMessage(OnFreeImageMessage);
        InstallTiffHandlers();
    });
}
