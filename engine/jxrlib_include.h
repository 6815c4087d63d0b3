#pragma once

// jxrlib's glue header, included after FreeImage's in one way everywhere.
#include <FreeImage.h>

// FreeImage defines _WINDOWS_ for its own Windows types; jxrlib would then give GUID
// an 8-byte first field on 64-bit Linux, which the library was not built with.
#undef _WINDOWS_
// jxrlib's headers define min and max as macros; they come last and the macros go.
#include <JXRGlue.h>
#undef min
#undef max
