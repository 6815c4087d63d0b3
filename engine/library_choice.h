#pragma once

#include <cstddef>
#include <cstdint>

// One stored choice of a setting and the library value it selects (a FreeImage filter,
// dither algorithm, load flag or operator).
template <typename Value> struct LibraryChoice
{
    int32_t choice;
    Value value;
};

// The library value of `choice` in `table`; `fallback` when no row has it.
template <typename Value, std::size_t N>
constexpr Value LibraryValueOf(const LibraryChoice<Value> (&table)[N], int32_t choice, Value fallback)
{
    for (const LibraryChoice<Value>& row : table) {
        if (row.choice == choice)
            return row.value;
    }
    return fallback;
}
