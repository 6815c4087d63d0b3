#pragma once

#include <QString>

// The number of the value-word tables (0 to 22).
inline constexpr int kValueWordTableCount = 23;

// The number of a word in value-word table `table`: blanks trimmed, upper-cased,
// looked up; 0 (the first choice) for a word that is not in the table.
int LookupValueWord(int table, const QString& text);

// The first word of table `table` whose number is `number`; empty when none is.
QString ValueWordOf(int table, int number);
