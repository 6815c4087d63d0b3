#pragma once

#include <FreeImage.h>
#include <QByteArray>
#include <cstdint>
#include <optional>

// The JPEG XR bytes of a 1, 8, 16, 24, 32, 48 or 96-bit `image`, lossless or at the quality
// `saveFlags` give (JXR_* flags); no bytes for other pictures or when jxrlib fails.
std::optional<QByteArray> EncodeJxr(FIBITMAP* image, int32_t saveFlags);
