/*
 * Gives each position a draw from 1..99999 by hashing the position with one process-wide seed
 * through SplitMix64. The draw is a pure function of seed and position, so threads may ask in any
 * order. The seed sits behind a mutex and is set either by SeedRandomDraws or lazily at the first
 * draw.
 */
#include "core/random_draws.h"

#include <mutex>
#include <optional>
#include <random>

namespace {

// The SplitMix64 mixing step: adds a constant, then alternates shifts, xors and multiplies, so
// nearby inputs give unrelated outputs.
uint64_t SplitMix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::mutex g_seedLock;
std::optional<uint64_t> g_seed;

// Fills the seed from two random_device draws at the first use, unless one was fixed before.
uint64_t Seed()
{
    const std::lock_guard lock(g_seedLock);
    if (!g_seed) {
        std::random_device device;
        g_seed = uint64_t(device()) << 32 | device();
    }
    return *g_seed;
}

} // namespace

void SeedRandomDraws(uint64_t seed)
{
    const std::lock_guard lock(g_seedLock);
    g_seed = seed;
}

int32_t RandomDraw(uint64_t position)
{
    constexpr uint64_t kRange = 99999;
    // Rejection keeps the draws uniform: values from the incomplete last block of
    // 99999 are skipped by hashing again.
    constexpr uint64_t kLimit = UINT64_MAX - UINT64_MAX % kRange;
    // The position is mixed before the xor, so positions 1 and 2 do not differ in one bit only
    // after seeding.
    uint64_t x = SplitMix64(Seed() ^ SplitMix64(position));
    while (x >= kLimit)
        x = SplitMix64(x);
    // x % 99999 lies in 0..99998, so adding 1 gives 1..99999.
    return int32_t(1 + x % kRange);
}
