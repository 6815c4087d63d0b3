#pragma once

// Clears the upper halves of the 256- and 512-bit vector registers of the calling thread
// (vzeroupper), where the processor has them; does nothing elsewhere.
//
// Code built for 256-bit instructions that returns without clearing them (Qt's hashing, for
// one) leaves them dirty, a new thread inherits that state from the thread that starts it,
// and on many processors every 128-bit SSE instruction then runs several times slower,
// which makes the library's tone-mapping operators take ten times as long. The conversion
// workers call this when they start and before each step of a file.
void ClearUpperVectorState();
