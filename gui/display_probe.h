#pragma once

#include <QByteArray>

// The one line printed on standard error when the window cannot open.
QByteArray NoDisplayLine();

// True when the window system the toolkit would use can be reached: a platform chosen
// by QT_QPA_PLATFORM that needs no display (offscreen, minimal, vnc, ...), or a Wayland
// or X11 display named by WAYLAND_DISPLAY or DISPLAY that accepts a connection. False
// when no display is named or none answers, so that the toolkit never aborts on it.
bool DisplayAvailable();
