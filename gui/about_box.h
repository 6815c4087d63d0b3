#pragma once

class QDialog;
class QWidget;

// Opens the about box, window-modal on `owner` and centred on it, and returns at once:
//
//   +-About...------------------------------+  360 x 310
//   |              [ logo 96 ]              |
//   |        Tarnwick Pixelwright 1.6       |
//   |       Copyright (c) Tarnwick ...      |
//   |  +---------------------------------+  |
//   |  |   Web:    https://www...        |  |  the links in blue, opened by the
//   |  |   E-mail: support@...           |  |  desktop's handler
//   |  +---------------------------------+  |
//   |               [  OK  ]                |
//   +---------------------------------------+
//
// OK, Return, Escape and the close box close it; it deletes itself then.
QDialog* ShowAboutBox(QWidget* owner);
