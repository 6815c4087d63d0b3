#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// MenuIcons and ToolbarIcons: the picture each command name ("New", ..., "About") shows in
// the menus and the two small side bars, and on the main toolbar. A name without a
// picture of its own (no theme, or a theme that does not supply it) shows its built-in
// pictogram. Main thread only.

// The icon of a command in the menus and side bars (16 x 16).
QIcon MenuIcon(const QString& name);
// The icon of a command on the main toolbar.
QIcon ToolbarIcon(const QString& name);

// The theme's picture of a command; a null image while the built-in pictogram is shown.
QImage MenuPicture(const QString& name);
QImage ToolbarPicture(const QString& name);

// Gives a command the picture of a theme; a null image puts the built-in one back.
void SetMenuPicture(const QString& name, const QImage& picture);
void SetToolbarPicture(const QString& name, const QImage& picture);

// Every command of the set back to its built-in pictogram.
void ResetMenuPictures();
void ResetToolbarPictures();
