/*
 * Keeps two process-wide maps from command name to a theme picture, one for the menus and one for
 * the toolbar. The icon getters fall back to CommandIcon when a map has no picture for a name, and
 * Put treats a null image as removal, so no name is ever mapped to a null image.
 */
#include "gui/icon_sets.h"

#include "gui/command_icons.h"

#include <QHash>
#include <QPixmap>

namespace {

struct IconSets
{
    QHash<QString, QImage> menu;
    QHash<QString, QImage> toolbar;
};

IconSets& Sets()
{
    // A function-local static, built on first use and shared by every later call.
    static IconSets sets;
    return sets;
}

QIcon IconOf(const QHash<QString, QImage>& set, const QString& name)
{
    const QImage picture = set.value(name);
    return picture.isNull() ? CommandIcon(name) : QIcon(QPixmap::fromImage(picture));
}

void Put(QHash<QString, QImage>& set, const QString& name, const QImage& picture)
{
    if (picture.isNull())
        set.remove(name);
    else
        set.insert(name, picture);
}

} // namespace

QIcon MenuIcon(const QString& name)
{
    return IconOf(Sets().menu, name);
}

QIcon ToolbarIcon(const QString& name)
{
    return IconOf(Sets().toolbar, name);
}

QImage MenuPicture(const QString& name)
{
    return Sets().menu.value(name);
}

QImage ToolbarPicture(const QString& name)
{
    return Sets().toolbar.value(name);
}

void SetMenuPicture(const QString& name, const QImage& picture)
{
    Put(Sets().menu, name, picture);
}

void SetToolbarPicture(const QString& name, const QImage& picture)
{
    Put(Sets().toolbar, name, picture);
}

void ResetMenuPictures()
{
    Sets().menu.clear();
}

void ResetToolbarPictures()
{
    Sets().toolbar.clear();
}
