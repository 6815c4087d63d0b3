#include "core/random_draws.h"

#include <QString>
#include <random>

namespace {

uint64_t SplitMix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Seed()
{
    static const uint64_t seed = [] {
        bool ok = false;
        const qulonglong fixed = qEnvironmentVariable("PIXWRIGHT_SEED").trimmed().toULongLong(&ok);
        if (ok)
            return uint64_t(fixed);
        std::random_device device;
        return uint64_t(device()) << 32 | device();
    }();
    return seed;
}

} // namespace

int32_t RandomDraw(uint64_t position)
{
    constexpr uint64_t kRange = 99999;
    // Rejection keeps the draws uniform: values from the incomplete last block of
    // 99999 are skipped by hashing again.
    constexpr uint64_t kLimit = UINT64_MAX - UINT64_MAX % kRange;
    uint64_t x = SplitMix64(Seed() ^ SplitMix64(position));
    while (x >= kLimit)
        x = SplitMix64(x);
    return int32_t(1 + x % kRange);
}
