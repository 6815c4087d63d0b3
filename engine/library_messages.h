#pragma once

#include <string>

// Takes over the diagnostics that the decoding libraries would print on their own: FreeImage's
// output messages, libtiff's warnings and errors (when libtiff is a shared library of its own, as
// under Debian's FreeImage) and LibRaw's data and memory reports. They are dropped, or written to
// standard error one line each when `debug` is true; none of them ever reach standard output.
// Exiv2's warnings about damaged metadata go the same way, from the metadata code, which asks
// the mode below. Called again, it switches the mode. Until it is called LibRaw keeps printing
// to standard error.
void InstallLibraryMessageHandlers(bool debug);

enum class LibraryMessageMode
{
    LibraryDefault, // not installed yet: each library reports as it would on its own
    Drop,
    Debug, // one line each on standard error, named by the library
};

// The mode the last InstallLibraryMessageHandlers set.
LibraryMessageMode CurrentLibraryMessageMode();

// Writes `line` and a line end to standard error in one piece, so that lines of different
// threads stay whole.
void WriteLibraryMessageLine(std::string line);
