#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

// The built-in pictograms of the commands ("New", "InFiles", ..., "About"), drawn for
// Pixelwright in a 16 x 16 grid and scaled without loss to any edge. An unknown name gives
// a transparent image.
QImage CommandImage(const QString& name, int edge);

// The command names that have pictograms, in the order of the icon sets: "New",
// "InFiles", ..., "About".
QStringList CommandNames();

// The pictogram of a command at the menu size (16) and at every toolbar size
// (16, 24, 32, 48, 64).
QIcon CommandIcon(const QString& name);

// The product logo, `edge` pixels square (96 by default): a camera's aperture over a photo
// frame.
QImage LogoImage(int edge = 96);

// The toolbar icon edge of an Interface/UI Size value: 0 gives 16, 1 24, 2 32, 3 48,
// 4 64, any other value 16.
int ToolbarIconEdge(int uiSize);
