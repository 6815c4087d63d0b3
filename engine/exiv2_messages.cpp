// Exiv2's warnings and errors (a damaged file's metadata), sent where the program sends the
// other libraries' diagnostics.
#include "engine/carried_metadata_p.h"
#include "engine/library_messages.h"

#include <exiv2/error.hpp>
#include <string>

namespace {

// The texts arrive whole, most with their own line end.
void OnExiv2Message(int level, const char* message)
{
    switch (CurrentLibraryMessageMode()) {
    case LibraryMessageMode::LibraryDefault:
        Exiv2::LogMsg::defaultHandler(level, message);
        break;
    case LibraryMessageMode::Drop:
        break;
    case LibraryMessageMode::Debug: {
        if (!message)
            break;
        std::string text(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        WriteLibraryMessageLine("Exiv2: " + text);
        break;
    }
    }
}

} // namespace

void RouteExiv2Messages()
{
    Exiv2::LogMsg::setHandler(OnExiv2Message);
}
