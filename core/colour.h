#pragma once

#include <QString>
#include <cstdint>

// 0xRRGGBB of a colour text of exactly six characters: each pair is read as
// hexadecimal up to its first other character (a pair that does not begin with
// a hex digit gives 0). Any other length gives black.
uint32_t HexToColor(const QString& text);

// Six upper-case hex digits RRGGBB of 0xRRGGBB.
QString ColorToHex(uint32_t rgb);
