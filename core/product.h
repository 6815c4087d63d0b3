#pragma once

#include <QString>

// The version text of a version code: 160 gives "1.6", 161 "1.6.1", 105 "1.0.5".
QString FormatVersion(int code);

// The name, one blank and the version text: "Tarnwick Pixelwright 1.6".
QString ProductTitle(const QString& name, int code);

// The title of this build of the product.
QString ProductTitle();
