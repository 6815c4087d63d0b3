#pragma once

#include <cstdint>

// The numbers behind the token %rnd%: a sequence of uniform draws from 1..99999,
// addressed by position, so that the number of a file depends only on how many
// files were converted before it, never on which thread asks first. The sequence
// is seeded from the system's random source at the first draw, unless a seed was
// given before.
int32_t RandomDraw(uint64_t position);

// Fixes the seed of the sequence, so that two runs draw the same numbers; given before
// the first draw.
void SeedRandomDraws(uint64_t seed);
