/*
 * Builds the UTF-8 line with its break first so it reaches stdout in one fwrite call, then
 * flushes.
 */
#include "core/print_line.h"

#include <QByteArray>
#include <cstdio>

void PrintLine(const QString& text)
{
    QByteArray line = text.toUtf8();
    line.append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
