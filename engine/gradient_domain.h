#pragma once

#include "engine/bitmap.h"

#include <FreeImage.h>

// Gradient domain compression (Fattal, Lischinski and Werman 2002), as
// FreeImage_TmoFattal02 (src, colourSaturation, attenuation) of FreeImage 3.18, computed on
// `threads` threads in rows that vectorise: the logarithm of the luminance (scaled to
// 0..100); its gradients on a Gaussian pyramid attenuated by (|grad| / a)^(beta - 1) with
// a = 0.1 x the level's mean gradient and beta the attenuation (0.8..0.9); the divergence of
// the attenuated gradients integrated again by a full multigrid Poisson solver (three
// V-cycles a grid) on the smallest square of side 2^j + 1 holding the picture; its
// exponential stretched to 0..1 as the new luminance; each channel (c / L)^s times the new
// luminance, s the colour saturation (0.4..0.6). It computes in the library's order with the
// C library's float functions, and its 24-bit picture is the library's, byte for byte. It
// takes the same pictures as the other operators of tone_mapping.h (48-, 64-, 24- and
// 32-bit) and gives no image for other kinds or when memory runs out; the source's metadata
// is copied to the result.
//
// Where the library gives no picture this gives one:
// - a picture whose shorter side is below 32 pixels (the library's pyramid then has no
//   level): the gradients are attenuated on the picture alone, as one level, and integrated
//   again on the picture itself with reflecting borders (the library's border of 0 beside
//   so thin a picture would flatten its whole luminance), down to 1 x 1;
// - a picture of one luminance (a flat field, a single pixel, all black): it has no
//   gradient, so the new luminance is everywhere the brightest, 1, and each pixel keeps its
//   own colour at full brightness (black stays black).
// A picture longer than 16,384 pixels, for which the library's square grid would take
// 4 GiB a plane or more (and above 32,768 its solver gives up), is solved on the smallest
// grid that holds it, and differs from what the library would give.
Bitmap GradientDomainMap(FIBITMAP* src, double colourSaturation, double attenuation, int threads);
