#include "core/product.h"

#include "core/vendor.h"

QString FormatVersion(int code)
{
    QString text = QString::number(code);
    // A dot before the second and before the fourth character of the result.
    if (text.size() >= 2)
        text.insert(1, u'.');
    if (text.size() >= 4)
        text.insert(3, u'.');
    if (text.endsWith(u'0'))
        text.truncate(3);
    return text;
}

QString ProductTitle(const QString& name, int code)
{
    return name + u' ' + FormatVersion(code);
}

QString ProductTitle()
{
    return ProductTitle(QString::fromUtf8(vendor::kProductName), vendor::kVersionCode);
}
