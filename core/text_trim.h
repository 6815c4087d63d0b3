#pragma once

#include <QStringView>

// `text` without the characters of `chars` at either end. Only those characters are
// taken off: a trim of blanks leaves tabs, a trim of quotes leaves blanks.
inline QStringView TrimChars(QStringView text, QStringView chars)
{
    while (!text.isEmpty() && chars.contains(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && chars.contains(text.back()))
        text.chop(1);
    return text;
}
