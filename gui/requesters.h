#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QWidget;

// Every message box and system requester of the window goes through this interface, so
// that tests can answer them. The program installs QtRequesters; a test installs one of
// its own that answers from a script and records what was asked.
class Requesters
{
public:
    virtual ~Requesters() = default;

    enum class Icon
    {
        Information,
        Warning,
        Error,
        Question,
    };

    // A message box with an OK button.
    virtual void message(QWidget* parent, Icon icon, const QString& title, const QString& text) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;

    // `filters` as Qt writes them: "Text Files (*.txt *.lst)", one entry each.
    // Empty when cancelled.
    virtual QString openFile(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
        = 0;
    virtual QStringList openFiles(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
        = 0;
    virtual QString saveFile(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters)
        = 0;
    virtual QString folder(QWidget* parent, const QString& title, const QString& start) = 0;
    // No value when cancelled.
    virtual std::optional<QColor> colour(QWidget* parent, const QColor& start) = 0;
    virtual std::optional<QFont> font(QWidget* parent, const QFont& start) = 0;

    // Opens a file, web page or mail link with the desktop's handler; false when none took it.
    virtual bool openWithShell(const QUrl& address) = 0;
};

// The Qt dialogs and QDesktopServices.
class QtRequesters : public Requesters
{
public:
    void message(QWidget* parent, Icon icon, const QString& title, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    QString openFile(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters) override;
    QStringList openFiles(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters) override;
    QString saveFile(
        QWidget* parent, const QString& title, const QString& start, const QStringList& filters) override;
    QString folder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QColor> colour(QWidget* parent, const QColor& start) override;
    std::optional<QFont> font(QWidget* parent, const QFont& start) override;
    bool openWithShell(const QUrl& address) override;
};

// The process's requesters: QtRequesters until another is installed.
Requesters& AppRequesters();
// Installs `requesters` (a test's); null puts QtRequesters back.
void SetRequesters(std::unique_ptr<Requesters> requesters);
