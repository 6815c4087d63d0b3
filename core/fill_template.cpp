/*
 * An empty value leaves its placeholder in the text, so "%s2%" survives when s2 is empty.
 */
#include "core/fill_template.h"

QString FillTemplate(
    const QString& templ, const QString& s1, const QString& s2, const QString& s3, const QString& s4)
{
    if (templ.isEmpty())
        return templ;
    QString text = templ;
    const QString* values[] = {&s1, &s2, &s3, &s4};
    for (int k = 0; k < 4; ++k) {
        if (!values[k]->isEmpty())
            text.replace(QStringLiteral("%s%1%").arg(k + 1), *values[k], Qt::CaseInsensitive);
    }
    return text;
}
