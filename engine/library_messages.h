#pragma once

// Takes over the diagnostics that the decoding libraries would print on their own: FreeImage's
// output messages, libtiff's warnings and errors (when libtiff is a shared library of its own, as
// under Debian's FreeImage) and LibRaw's data and memory reports. They are dropped, or written to
// standard error one line each when `debug` is true; none of them ever reach standard output.
// Exiv2's warnings about damaged metadata go the same way.
// Called again, it switches the mode. Until it is called LibRaw keeps printing to standard error.
void InstallLibraryMessageHandlers(bool debug);
