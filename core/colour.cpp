/*
 * Converts between six-character hex colour text and packed 0xRRGGBB values. Parsing reads each
 * digit pair on its own and reports no errors; a bad pair becomes 0.
 */
#include "core/colour.h"

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

uint32_t HexPair(QChar high, QChar low)
{
    const int h = HexDigit(high);
    if (h < 0)
        return 0;
    const int l = HexDigit(low);
    // A bad low digit leaves the high digit alone, so "Az" gives 10, not 160.
    return l < 0 ? uint32_t(h) : uint32_t(h * 16 + l);
}

} // namespace

uint32_t HexToColor(const QString& text)
{
    if (text.size() != 6)
        return 0;
    return HexPair(text[0], text[1]) << 16 | HexPair(text[2], text[3]) << 8 | HexPair(text[4], text[5]);
}

QString ColorToHex(uint32_t rgb)
{
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}
