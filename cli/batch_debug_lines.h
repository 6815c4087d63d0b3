#pragma once

#include "core/settings.h"

#include <QString>
#include <QStringList>

// The debug report of a console run, group by group. Each line is a label followed
// by the setting's value: numbers and flags in decimal, choices as their value word,
// texts as stored, the gamma with two decimals.

// The lines of an input family's Input settings ("raw": RAW Load As ... RAW Tone Mapping).
QStringList InputFamilyDebugLines(const QString& family, const Settings& settings);

// The lines of an output format's Output settings (for "jpg": JPG BPP ... JPG Save As).
QStringList OutputFormatDebugLines(const QString& extension, const Settings& settings);

QStringList RotationDebugLines(const Settings& settings);
QString WidthDebugLine(const Settings& settings);
QString HeightDebugLine(const Settings& settings);
QStringList ResizeOptionDebugLines(const Settings& settings);
QStringList FlipDebugLines(const Settings& settings);
QString BrightnessDebugLine(const Settings& settings);
QString ContrastDebugLine(const Settings& settings);
QString GammaDebugLine(const Settings& settings);
QString InvertDebugLine(const Settings& settings);
QString GreyscaleDebugLine(const Settings& settings);
QString ThresholdDebugLine(const Settings& settings);
QString DitherDebugLine(const Settings& settings);
QString FrameDebugLine(const Settings& settings);
QStringList FrameDetailDebugLines(const Settings& settings);
QString WatermarkDebugLine(const Settings& settings);
QStringList TextWatermarkDebugLines(const Settings& settings);
QStringList ImageWatermarkDebugLines(const Settings& settings);
QStringList NamingDebugLines(const Settings& settings);
