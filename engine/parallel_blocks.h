#pragma once

#include <functional>

// The cores the calling thread may keep busy with one file: all of them for a run of one
// worker, its share when several files are in work at once. Each thread keeps its own
// value (the conversion workers set theirs when they start); unset, all cores.
void SetCoreShare(int cores);
int CoreShare();

// Runs `body` once for every block number 0..blocks-1, on at most `threads` threads of
// which the calling one is the first; returns when every block is done. Each thread takes
// the next block not yet taken, so blocks of uneven cost even out. The helper threads
// start with a clean vector state (vector_state.h).
void RunBlocks(int blocks, int threads, const std::function<void(int block)>& body);
