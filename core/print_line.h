#pragma once

#include <QString>

// Writes the text and a line break to standard output as UTF-8, as one write, so
// that lines from several threads never interleave.
void PrintLine(const QString& text);
