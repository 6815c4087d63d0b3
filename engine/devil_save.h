#pragma once

#include <FreeImage.h>
#include <IL/il.h>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>

// The one lock around DevIL, which keeps one current image per process.
std::mutex& DevilMutex();

// Holds the DevIL lock and one bound image of its own while it lives; DevIL is initialised
// on first use.
class DevilImage
{
public:
    DevilImage();
    ~DevilImage();
    DevilImage(const DevilImage&) = delete;
    DevilImage& operator=(const DevilImage&) = delete;

    // The image's DevIL name; 0 when DevIL could not make one.
    ILuint name() const { return m_name; }

private:
    std::lock_guard<std::mutex> m_lock;
    ILuint m_name = 0;
};

// The bytes DevIL writes for `image` as IL_PSD, IL_DDS (with its mipmap chain) or IL_PCX,
// by way of a scratch file in `scratchFolder`; no bytes for another type or on failure.
std::optional<QByteArray> EncodeThroughDevIL(FIBITMAP* image, int32_t ilType, const QString& scratchFolder);
