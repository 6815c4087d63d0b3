#pragma once

#include <cstdint>

// The numbers behind the token %rnd%: a sequence of uniform draws from 1..99999,
// addressed by position, so that the number of a file depends only on how many
// files were converted before it, never on which thread asks first. The sequence
// is seeded once per process from PIXWRIGHT_SEED when that holds a number, else
// from the system's random source.
int32_t RandomDraw(uint64_t position);
