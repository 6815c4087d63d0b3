#pragma once

#include "core/settings.h"

#include <QString>
#include <utility>

// Loads the watermark font of the text watermark (family, size, style, effect)
// into the program's font slot; false when no such font can be had.
bool LoadWatermarkFont(const WatermarkSettings& watermark);

// Releases the loaded watermark font.
void ReleaseWatermarkFont();

// The watermark font of one run: loaded by load(), released when the lease ends.
class WatermarkFontLease
{
public:
    WatermarkFontLease() = default;
    ~WatermarkFontLease() { release(); }
    WatermarkFontLease(const WatermarkFontLease&) = delete;
    WatermarkFontLease& operator=(const WatermarkFontLease&) = delete;
    WatermarkFontLease(WatermarkFontLease&& other) noexcept
        : m_loaded(std::exchange(other.m_loaded, false))
    { }
    WatermarkFontLease& operator=(WatermarkFontLease&& other) noexcept
    {
        if (this != &other) {
            release();
            m_loaded = std::exchange(other.m_loaded, false);
        }
        return *this;
    }

    // LoadWatermarkFont; false when no such font can be had.
    bool load(const WatermarkSettings& watermark)
    {
        release();
        m_loaded = LoadWatermarkFont(watermark);
        return m_loaded;
    }
    bool loaded() const { return m_loaded; }

private:
    void release()
    {
        if (std::exchange(m_loaded, false))
            ReleaseWatermarkFont();
    }

    bool m_loaded = false;
};

// The installed family fontconfig draws `family` with: the family itself, or the one its
// alias rules lead to ("Liberation Sans" for "Arial"). Empty when fontconfig knows neither
// a font of that family nor an alias rule for it, and would only fall back to its default.
QString ResolveFontFamily(const QString& family);

// The pixel size of a font of `points` points at 96 dots per inch, at most the largest
// size the font engines measure correctly; 0 (the default size) for less than one point.
int FontPixelSize(int32_t points);
