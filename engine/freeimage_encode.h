#pragma once

#include <FreeImage.h>
#include <QByteArray>
#include <cstdint>
#include <optional>

// The bytes FreeImage writes for `image` as `formatId` with `saveFlags`; no bytes when the
// library refuses or memory runs out.
std::optional<QByteArray> EncodeWithFreeImage(FIBITMAP* image, int32_t formatId, int32_t saveFlags);
