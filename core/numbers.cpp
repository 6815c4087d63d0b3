/*
 * Reads user-typed numbers without failing. Both integer readers skip leading blanks and one sign,
 * then hand the rest to ReadDigits, which stops at the first non-digit. ParseDecimal copies a
 * plain-decimal prefix into ASCII and converts it with std::from_chars, mapping out-of-range
 * results itself.
 */
#include "core/numbers.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// These are the C locale's isspace characters: space and U+0009 to U+000D (tab, newline, vertical
// tab, form feed, carriage return).
bool IsCSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// Letters count from 10 in either case; a value not below base, such as '9' in base 2, gives -1
// and ends the digits.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'z')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'Z')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

// Digits of `base` from `pos`, accumulated modulo 2^64 so that no text overflows.
int64_t ReadDigits(QStringView text, qsizetype pos, int base, bool negative)
{
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0)
            break;
        // Unsigned arithmetic wraps instead of overflowing, so "18446744073709551616" (2^64) reads
        // as 0.
        value = value * uint64_t(base) + uint64_t(digit);
    }
    // Negating in unsigned form lets "-9223372036854775808" give INT64_MIN without signed
    // overflow.
    return int64_t(negative ? uint64_t(0) - value : value);
}

} // namespace

int64_t ParseLenientInteger(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    return ReadDigits(text, pos, 10, negative);
}

int64_t ParseOptionNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    int base = 10;
    // For example, "-$1F" reads as -31 and "%101" as 5; a "2" after "%" ends the digits.
    if (pos < text.size() && text[pos] == u'$') {
        base = 16;
        ++pos;
    } else if (pos < text.size() && text[pos] == u'%') {
        base = 2;
        ++pos;
    }
    return ReadDigits(text, pos, base, negative);
}

float ParseDecimal(QStringView text)
{
    // The named values are compared after trimming, so " nan " matches. "NaN1" does not match and
    // falls to the decimal path, which gives 0.
    const QStringView trimmed = text.trimmed();
    if (trimmed.compare(u"+Infinity", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<float>::infinity();
    if (trimmed.compare(u"-Infinity", Qt::CaseInsensitive) == 0)
        return -std::numeric_limits<float>::infinity();
    if (trimmed.compare(u"NaN", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<float>::quiet_NaN();

    // atof's grammar, kept to plain decimals: blanks, sign, digits, one dot, digits,
    // an exponent. Words such as "inf" or "nan(...)" that strtod would take are not
    // numbers here, and a comma ends the number (1,5 is 1).
    QByteArray number;
    qsizetype pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    auto take = [&](auto accept) {
        while (pos < text.size() && accept(text[pos].unicode()))
            number.append(char(text[pos++].unicode()));
    };
    auto isDigit = [](char16_t u) { return u >= '0' && u <= '9'; };
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        number.append(char(text[pos++].unicode()));
    const qsizetype digitsStart = number.size();
    take(isDigit);
    if (pos < text.size() && text[pos] == u'.') {
        number.append('.');
        ++pos;
        take(isDigit);
    }
    // With no mantissa digits, as in "", "+" or ".", the result is 0 before any exponent is read.
    if (number.size() - digitsStart <= (number.contains('.') ? 1 : 0))
        return 0.0f;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        // The exponent is taken only when a digit follows its optional sign, so "2e+" keeps just
        // "2".
        qsizetype mark = pos + 1;
        QByteArray exponent("e");
        if (mark < text.size() && (text[mark] == u'+' || text[mark] == u'-'))
            exponent.append(char(text[mark++].unicode()));
        if (mark < text.size() && isDigit(text[mark].unicode())) {
            number.append(exponent);
            pos = mark;
            take(isDigit);
        }
    }
    // Single precision as the field stores it, whatever the locale's decimal separator;
    // out-of-range values become infinities or zero.
    const char* first = number.constData();
    // from_chars accepts a leading "-" but not "+", so the "+" is skipped.
    if (*first == '+')
        ++first;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, number.constData() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        const bool negative = number.startsWith('-');
        // A negative exponent marks an out-of-range value as tiny: "1e-60" becomes 0 and "1e60"
        // infinity, each keeping its sign.
        const bool tiny = number.contains("e-");
        value = tiny
            ? (negative ? -0.0f : 0.0f)
            : (negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
    }
    (void)end;
    return value;
}
