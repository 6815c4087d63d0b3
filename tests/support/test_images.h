#pragma once

#include <FreeImage.h>
#include <QByteArray>
#include <QtGlobal>

// The bytes of a JPEG of width x height pixels, the left half red and the right half
// blue: a stand-in for a camera file that every decoder path can read.
QByteArray MakeJpeg(int width, int height);

// `size` bytes of noise from a fixed seed: a file that no decoder understands.
QByteArray Noise(qsizetype size, quint32 seed);

// Fills every pixel byte with a value that differs from place to place, so that a
// turned, flipped or shifted copy differs from the original.
void FillPattern(FIBITMAP* image);
