/*
 * Keeps a stored window rectangle when any screen touches it; otherwise puts it at the primary
 * screen's top-left corner, cut to that screen's size.
 */
#include "gui/window_placement.h"

#include <algorithm>

QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens, const QRect& primary)
{
    if (screens.isEmpty() || primary.isEmpty())
        return wanted;
    const bool seen = std::any_of(
        screens.begin(), screens.end(), [&wanted](const QRect& screen) { return screen.intersects(wanted); });
    if (seen)
        return wanted;
    return QRect(primary.topLeft(),
        QSize(std::min(wanted.width(), primary.width()), std::min(wanted.height(), primary.height())));
}
