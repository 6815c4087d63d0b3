#pragma once

#include <span>
#include <string_view>

// One row of the built-in text source. A row whose key is "_GROUP_" starts a
// group named by its text, the row "_END_" ends the list, and every other row
// is an entry of the group started last.
struct TextPair
{
    std::u16string_view key;
    std::u16string_view text;
};

// The built-in English texts in source order, ending with the "_END_" row.
std::span<const TextPair> EnglishTextSource();
