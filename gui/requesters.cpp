/*
 * Implements the Requesters interface with the standard Qt dialogs and QDesktopServices, and keeps
 * the process-wide instance that AppRequesters hands out. Both message boxes go through RunBox,
 * which maps the interface's icon to a QMessageBox icon and runs the box modally. The file
 * requesters join their filter list with ";;", the separator Qt's file dialogs take. The installed
 * instance lives in a function-local static that is created on first use, so SetRequesters can
 * replace it at any time.
 */
#include "gui/requesters.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace {

// Maps each Icon value to its QMessageBox icon; Error becomes Critical.
QMessageBox::Icon BoxIcon(Requesters::Icon icon)
{
    switch (icon) {
    case Requesters::Icon::Information:
        return QMessageBox::Information;
    case Requesters::Icon::Warning:
        return QMessageBox::Warning;
    case Requesters::Icon::Error:
        return QMessageBox::Critical;
    case Requesters::Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enumeration, which then shows no icon.
    return QMessageBox::NoIcon;
}

// A message box owned by `parent` and modal to its window only.
int RunBox(QWidget* parent, Requesters::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(BoxIcon(icon), title, text, buttons, parent);
    // Without a parent, the modality is left as QMessageBox sets it.
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    // exec returns the standard button that closed the box, which askYesNo compares with Yes.
    return box.exec();
}

std::unique_ptr<Requesters>& Installed()
{
    // Created on the first call, so a Qt instance exists before anything is installed; the
    // unique_ptr owns whichever instance is current.
    static std::unique_ptr<Requesters> requesters = std::make_unique<QtRequesters>();
    return requesters;
}

} // namespace

void QtRequesters::message(QWidget* parent, Icon icon, const QString& title, const QString& text)
{
    RunBox(parent, icon, title, text, QMessageBox::Ok);
}

bool QtRequesters::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    // Any result other than Yes gives false.
    return RunBox(parent, Icon::Question, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtRequesters::openFile(
    QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
{
    // Entries such as "Text Files (*.txt)" and "All Files (*)" become one string, with ";;"
    // between entries.
    return QFileDialog::getOpenFileName(parent, title, start, filters.join(QStringLiteral(";;")));
}

QStringList QtRequesters::openFiles(
    QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
{
    return QFileDialog::getOpenFileNames(parent, title, start, filters.join(QStringLiteral(";;")));
}

QString QtRequesters::saveFile(
    QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
{
    // The program asks its own question before it replaces a file that is not empty.
    return QFileDialog::getSaveFileName(
        parent, title, start, filters.join(QStringLiteral(";;")), nullptr, QFileDialog::DontConfirmOverwrite);
}

QString QtRequesters::folder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

std::optional<QColor> QtRequesters::colour(QWidget* parent, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, parent);
    // QColorDialog gives an invalid colour when cancelled, and that becomes no value.
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

std::optional<QFont> QtRequesters::font(QWidget* parent, const QFont& start)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, parent);
    // ok is false when the dialog was cancelled; the returned font is then not used.
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

bool QtRequesters::openWithShell(const QUrl& address)
{
    return QDesktopServices::openUrl(address);
}

Requesters& AppRequesters()
{
    return *Installed();
}

void SetRequesters(std::unique_ptr<Requesters> requesters)
{
    // A null argument installs a fresh QtRequesters, so the pointer that AppRequesters
    // dereferences is never empty.
    Installed() = requesters ? std::move(requesters) : std::make_unique<QtRequesters>();
}
