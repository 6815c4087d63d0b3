// Writes the manual page and the bash completion from their templates, filling in what
// the program's own tables say: the setting options with their value words, ranges and
// defaults, the output formats, the input extensions and the filename-mask tokens. Also
// writes the program's icon at a given size. Run at build time, so that the documents
// never drift from the code.
//
//   pixwright-docgen man TEMPLATE OUT
//   pixwright-docgen completion TEMPLATE OUT
//   pixwright-docgen fill TEMPLATE OUT      (vendor names only: desktop entry, AppStream)
//   pixwright-docgen icon SIZE OUT.png
#include "docs/doc_sections.h"
#include "gui/command_icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "pixwright-docgen: %s\n", qPrintable(text));
    return 1;
}

bool WriteText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: man|completion|fill TEMPLATE OUT, or icon SIZE OUT.png"));
    const QString& what = args[0];

    if (what == u"icon") {
        bool ok = false;
        const int size = args[1].toInt(&ok);
        if (!ok || size < 8 || size > 1024)
            return Fail(QStringLiteral("bad icon size ") + args[1]);
        return LogoImage(size).save(args[2], "PNG") ? 0 : Fail(QStringLiteral("cannot write ") + args[2]);
    }

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + args[1]);
    const QString text = QString::fromUtf8(source.readAll());
    QString filled;
    if (what == u"man")
        filled = FillManualPage(text);
    else if (what == u"completion")
        filled = FillCompletion(text);
    else if (what == u"fill")
        filled = FillVendorNames(text);
    else
        return Fail(QStringLiteral("unknown document ") + what);
    if (filled.contains(QStringLiteral("@@")))
        return Fail(QStringLiteral("a placeholder was left unfilled in ") + args[1]);
    return WriteText(args[2], filled) ? 0 : Fail(QStringLiteral("cannot write ") + args[2]);
}
