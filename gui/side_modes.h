#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The two side modes of the command line, shown instead of the normal window run. Neither
// reads nor writes the configuration file.

// -U: the uninstall window (300 x 100, centred on the screen) with its ticked box and
// "Next". "Next" with the box ticked opens the product's uninstall page; "Next" or the
// close box ends the window. Returns when it has ended.
void RunUninstallPage();

// The folder -T writes its pictures to: `argument`, or the program's folder when it is
// empty, relative to the working folder, ending in "/".
QString ScreenshotFolder(const QString& argument);

// The fifteen sample paths of the documentation picture, each with an extension of an
// input family.
QStringList ScreenshotSampleNames();

// The thumbnail of a picture of `size`: 180 pixels wide, the height in proportion,
// rounded (536 x 400 gives 180 x 134).
QSize ThumbnailSize(QSize size);

// -T: the main window with sample rows at (400, 400), inner size 520 x 320; after 500 ms
// (or a close request) its picture, with the vendor's web address drawn near the bottom
// right, is saved as pixwright1.jpg and as the thumbnail pixwright1x.jpg in `folder`
// (see ScreenshotFolder). A folder that does not exist gives nothing. An empty text on
// success, else what could not be written.
QString RunScreenshotMode(const QString& folder);

// The picture of the window with the address drawn over it, for RunScreenshotMode.
QImage AddressedPicture(QImage picture);
