#pragma once

#include "engine/parallel_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// One channel of floats, row after row (row 0 first, as the picture's scan lines are
// numbered), with no padding between rows. A new plane's values are not set. Making one
// throws std::bad_alloc when memory runs out.
struct FloatPlane
{
    int width = 0;
    int height = 0;
    std::unique_ptr<float[]> values;

    FloatPlane() = default;
    FloatPlane(int w, int h)
        : width(w)
        , height(h)
        , values(new float[size()])
    {
    }

    size_t size() const { return size_t(width) * size_t(height); }
    float* begin() { return values.get(); }
    float* end() { return values.get() + size(); }
    const float* begin() const { return values.get(); }
    const float* end() const { return values.get() + size(); }
    float* row(int y) { return values.get() + size_t(y) * size_t(width); }
    const float* row(int y) const { return values.get() + size_t(y) * size_t(width); }
};

// Calls fn(y0, y1) for blocks of rows y0 .. y1 - 1 that together make rows 0 .. rows - 1,
// on at most `threads` threads (one for small planes, where starting threads costs more
// than it saves). A block that runs out of memory makes the whole call throw
// std::bad_alloc once every block is done.
template <typename Fn>
void ForRowBlocks(int rows, int width, int threads, Fn&& fn)
{
    constexpr int kBlockValues = 1 << 15;
    constexpr int kThreadedValues = 1 << 16;
    const int perBlock = std::max(1, kBlockValues / std::max(1, width));
    const int blocks = (rows + perBlock - 1) / perBlock;
    const bool small = size_t(rows) * size_t(std::max(1, width)) < size_t(kThreadedValues);
    std::atomic<bool> failed{false};
    RunBlocks(blocks, small ? 1 : threads, [&](int block) {
        try {
            fn(block * perBlock, std::min(rows, (block + 1) * perBlock));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    if (failed)
        throw std::bad_alloc();
}

// Calls fn(y0, y1) for `blocks` blocks of rows that together make rows 0 .. rows - 1, on at
// most `threads` threads: the same blocks at every call with the same numbers.
template <typename Fn>
void ForEachBlock(int rows, int blocks, int threads, Fn&& fn)
{
    ForRowBlocks(blocks, 1 << 16, threads, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b)
            fn(int(int64_t(rows) * b / blocks), int(int64_t(rows) * (b + 1) / blocks));
    });
}
