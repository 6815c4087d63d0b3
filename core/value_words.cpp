#include "core/value_words.h"

#include "core/text_trim.h"

#include <QLatin1StringView>

std::optional<int> ParseValueWord(ValueWords words, QStringView text)
{
    // Blanks only: tabs and other white space are part of the word and so match nothing.
    const QString word = TrimChars(text, u" ").toString().toUpper();
    for (const ValueWord& row : words) {
        if (QLatin1StringView(row.word.data(), qsizetype(row.word.size())) == word)
            return row.value;
    }
    return std::nullopt;
}

int LookupValueWord(ValueWords words, QStringView text)
{
    return ParseValueWord(words, text).value_or(0);
}

QString ValueWordOf(ValueWords words, int number)
{
    for (const ValueWord& row : words) {
        if (row.value == number)
            return QString::fromLatin1(row.word.data(), qsizetype(row.word.size()));
    }
    return {};
}
