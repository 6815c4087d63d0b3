#pragma once

#include <QStringView>
#include <cstdint>

// Lenient readers for numbers typed by users. None of them fails: what cannot be
// read gives 0. Digits beyond 64 bits wrap; callers store the result in their
// field's width.

// As C's atoi: leading white space, an optional sign, decimal digits up to the first
// other character.
int64_t ParseLenientInteger(QStringView text);

// A console number: leading blanks and tabs, an optional sign, then decimal digits,
// hexadecimal digits after "$" or binary digits after "%".
int64_t ParseOptionNumber(QStringView text);

// As C's atof in single precision, with a dot as decimal separator; "+Infinity",
// "-Infinity" and "NaN" in any letter case give the infinities and a quiet NaN.
float ParseDecimal(QStringView text);
