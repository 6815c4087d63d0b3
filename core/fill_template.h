#pragma once

#include <QString>

// Replaces "%s1%" to "%s4%" (any letter case) by the non-empty arguments, in order.
QString FillTemplate(const QString& templ, const QString& s1 = {}, const QString& s2 = {},
    const QString& s3 = {}, const QString& s4 = {});
