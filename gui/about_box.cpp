/*
 * Builds the about dialog by hand with fixed pixel geometry: a logo, the product title and notice
 * lines, a sunken frame holding the website and support mail as clickable links, and an OK button.
 * AddLabel places every text. AddLink wraps its text in an HTML anchor and routes each click
 * through the application requesters rather than Qt's own link opening. ShowAboutBox opens the
 * dialog without blocking and returns it; the dialog deletes itself when closed.
 */
#include "gui/about_box.h"

#include "core/product.h"
#include "core/vendor.h"
#include "gui/command_icons.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace {

// Parenting the label to `box` makes the dialog own it and delete it with itself.
QLabel* AddLabel(QDialog* box, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, box);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    return label;
}

// A text in blue that hands `address` to the desktop when clicked.
QLabel* AddLink(QDialog* box, const char* name, const QString& shown, const QString& address, const QRect& place)
{
    // Both the address and the shown text are HTML-escaped before they go into the anchor, so
    // characters such as & or < in them cannot break the markup.
    QLabel* link = AddLabel(box,
        name,
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
            .arg(address.toHtmlEscaped(), shown.toHtmlEscaped()),
        place);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Qt's own opening is turned off, so the linkActivated handler below is the only path: it
    // hands the href to the requesters' shell opener. For the mail link that href is the mailto:
    // address.
    link->setOpenExternalLinks(false);
    QObject::connect(link, &QLabel::linkActivated, box,
        [](const QString& target) { AppRequesters().openWithShell(QUrl(target)); });
    return link;
}

} // namespace

QDialog* ShowAboutBox(QWidget* owner)
{
    auto* box = new QDialog(owner);
    box->setObjectName(QStringLiteral("aboutBox"));
    // The box is deleted once it is closed, so the returned pointer is only good while the box is
    // shown.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(Text("About", "Title"));
    box->setWindowModality(Qt::WindowModal);
    box->setFixedSize(360, 310);

    QLabel* logo = AddLabel(box, "logo", {}, {132, 10, 96, 96});
    logo->setPixmap(QPixmap::fromImage(LogoImage()));
    AddLabel(box, "titleLine", ProductTitle(), {30, 120, 300, 20})->setAlignment(Qt::AlignCenter);
    AddLabel(box, "copyrightLine", QString::fromUtf8(vendor::kNotice), {30, 140, 300, 20})
        ->setAlignment(Qt::AlignCenter);
    auto* frame = new QFrame(box);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(20, 160, 320, 100);
    AddLabel(box, "webLabel", Text("About", "Website"), {50, 170, 60, 20});
    const QString homepage = QString::fromUtf8(vendor::kHomepageAddress);
    AddLink(box, "webLink", homepage, homepage, {110, 170, 210, 20});
    AddLabel(box, "mailLabel", Text("About", "Email"), {50, 190, 50, 20});
    const QString mail = QString::fromUtf8(vendor::kSupportMail);
    AddLink(box, "mailLink", mail, QStringLiteral("mailto:") + mail, {110, 190, 210, 20});

    auto* ok = new QPushButton(Text("Dialog", "OK"), box);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(140, 270, 80, 25);
    // Return presses the default button; Escape and the close box reject the box.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    // Without an owner the box is neither centred nor followed by reactivation. With one, it is
    // centred on the owner's top-level window, and that window is activated again when the box
    // finishes.
    if (owner) {
        QObject::connect(box, &QDialog::finished, owner, [owner] { owner->activateWindow(); });
        box->move(owner->window()->geometry().center() - box->rect().center());
    }
    // open() shows the window-modal box and returns at once, unlike exec(). Focus is set after
    // showing, so OK receives the first key.
    box->open();
    ok->setFocus();
    return box;
}
