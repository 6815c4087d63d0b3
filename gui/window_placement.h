#pragma once

#include <QList>
#include <QRect>

// Where the main window opens for the stored place `wanted`: as stored, unless no part of
// it lies on any of the `screens` (a screen removed since, or hostile numbers in the
// configuration), when it moves to the top-left corner of `primary` and is made no larger
// than `primary`. With no screens known the stored place is kept.
QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens, const QRect& primary);
