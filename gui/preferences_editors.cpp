/*
 * Supplies the editors that preference rows are built from: spin boxes that accept loose text and
 * only bring it into range on commit, a gamma spin box counting in hundredths, a link that keeps a
 * slider and a spin box in step, and colour rows and colour lists drawn with swatches. Colours
 * travel as 0xRRGGBB integers; ToQColor and FromQColor convert them at the colour requester.
 * Colour lists keep the integer as item data, which SelectItemByData and ChosenColour read back.
 * AddColorFromRequester adds a new colour to both the combo box and its comma-separated settings
 * text.
 */
#include "gui/preferences_editors.h"

#include "core/colour.h"
#include "core/numbers.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// One entry per named colour: the six hex digits that ColorName compares with its upper-cased
// input, and the key of the translated name.
struct NamedColour
{
    std::string_view text;
    std::string_view key; // of the group "Preferences"
};

// clang-format off
constexpr NamedColour kNamedColours[] = {
    // colour    name key
    { "000000",  "Black" },
    { "C0C0C0",  "Silver" },
    { "808080",  "Gray" },
    { "FFFFFF",  "White" },
    { "800000",  "Maroon" },
    { "FF0000",  "Red" },
    { "800080",  "Purple" },
    { "FF00FF",  "Fuchsia" },
    { "008000",  "Green" },
    { "00FF00",  "Lime" },
    { "808000",  "Olive" },
    { "FFFF00",  "Yellow" },
    { "000080",  "Navy" },
    { "0000FF",  "Blue" },
    { "008080",  "Teal" },
    { "00FFFF",  "Aqua" },
    { "FF8000",  "Orange" },
    { "804000",  "Brown" },
    { "8000FF",  "Violet" },
};
// clang-format on

QString Latin(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString Pref(const QString& key)
{
    return Text(QStringLiteral("Preferences"), key);
}

// Limits a parsed number to ±1,000,000,000, so any parse fits an int before QSpinBox applies its
// own range.
int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, -1000000000, 1000000000));
}

QColor ToQColor(uint32_t colour)
{
    // Unpacks 0xRRGGBB, so 0x804000 gives red 128, green 64 and blue 0.
    return QColor(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
}

uint32_t FromQColor(const QColor& colour)
{
    // Alpha is dropped, so a colour returned by the requester compares equal to the stored
    // 0xRRGGBB value.
    return uint32_t(colour.red()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.blue());
}

void AppendColour(QComboBox* list, uint32_t colour)
{
    list->addItem(QIcon(QPixmap::fromImage(Swatch(colour, 16, 16))), ColorName(ColorToHex(colour)),
        QVariant::fromValue(colour));
}

} // namespace

LenientSpinBox::LenientSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    // With tracking off, valueChanged fires only on commit, so a half-typed text never reaches a
    // SliderPair partner.
    setKeyboardTracking(false);
}

QValidator::State LenientSpinBox::validate(QString& text, int&) const
{
    // At most nine digits, so the largest value (999999999) still fits an int; a tenth digit is
    // Invalid and the keystroke is refused.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d{0,9}\\s*$"));
    if (!number.match(text).hasMatch())
        return QValidator::Invalid;
    const QString bare = text.trimmed();
    // A lone sign is Intermediate so typing can go on; an empty text matches with no digits and is
    // Acceptable.
    return bare == u'+' || bare == u'-' ? QValidator::Intermediate : QValidator::Acceptable;
}

int LenientSpinBox::valueFromText(const QString& text) const
{
    return ClampToInt(ParseLenientInteger(text));
}

void LenientSpinBox::fixup(QString& text) const
{
    // Replaces the committed text with the number valueFromText reads from it, clamped as above.
    text = QString::number(valueFromText(text));
}

GammaSpinBox::GammaSpinBox(QWidget* parent)
    : LenientSpinBox(parent)
{
}

QValidator::State GammaSpinBox::validate(QString& text, int&) const
{
    // Six whole digits and up to nine decimals; "1.", ".5" and "-" all match.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d{0,6}(\\.\\d{0,9})?\\s*$"));
    if (!number.match(text).hasMatch())
        return QValidator::Invalid;
    // A text with no digit but a sign or point, such as "-." or ".", is Intermediate; a blank text
    // is Acceptable and reads as 0.
    return text.contains(QRegularExpression(QStringLiteral("\\d"))) || text.trimmed().isEmpty()
        ? QValidator::Acceptable
        : QValidator::Intermediate;
}

int GammaSpinBox::valueFromText(const QString& text) const
{
    return ClampToInt(HundredthsFromText(text));
}

QString GammaSpinBox::textFromValue(int value) const
{
    // 235 shows as "2.35".
    return QString::number(value / 100.0, 'f', 2);
}

int64_t HundredthsFromText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Capping the whole part at 2^40 keeps whole * 10 and whole * 100 far below the int64 limit.
    constexpr int64_t kSaturated = int64_t(1) << 40;
    int64_t whole = 0;
    while (i < text.size() && text[i].isDigit()) {
        whole = std::min(whole * 10 + text[i].digitValue(), kSaturated);
        ++i;
    }
    // Worked example "2.345": whole 2 gives 200, then 3 adds 30, 4 adds 4, and the third decimal 5
    // adds 1, giving 235.
    int64_t hundredths = whole * 100;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        // Two decimals count, the third rounds; the rest cannot change the rounding.
        for (int place = 0; place < 3 && i < text.size() && text[i].isDigit(); ++place, ++i) {
            const int digit = text[i].digitValue();
            if (place == 0)
                hundredths += digit * 10;
            else if (place == 1)
                hundredths += digit;
            else if (digit >= 5)
                hundredths += 1;
        }
    }
    // The sign is applied last, so "-0.5" gives -50.
    return negative ? -hundredths : hundredths;
}

int GammaHundredths(float gamma)
{
    if (!std::isfinite(gamma))
        return 100;
    // 2.2 gives 220, 0.001 rounds to 0 and is raised to 1, and 12.0 is lowered to 999.
    return int(std::clamp<double>(std::round(double(gamma) * 100.0), 1.0, 999.0));
}

SliderPair::SliderPair(QSlider* slider, QSpinBox* spin, int offset, QObject* parent)
    : QObject(parent)
    , m_slider(slider)
    , m_spin(spin)
    , m_offset(offset)
{
    // Each side sets the other; the echo stops because setValue emits valueChanged only when the
    // value actually changes. With offset 100, slider 150 shows spin 50.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { m_spin->setValue(position - m_offset); });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) { m_slider->setValue(value + m_offset); });
}

QString ColorName(const QString& text)
{
    const QString upper = text.toUpper();
    for (const NamedColour& named : kNamedColours) {
        // Letter case is ignored, so "ff0000" matches the table entry for Red.
        if (upper == Latin(named.text))
            return Pref(Latin(named.key));
    }
    // An unnamed colour such as "00aa11" shows as the translated "Color" followed by " #00AA11".
    return Pref(QStringLiteral("Color")) + QStringLiteral(" #") + upper;
}

QImage Swatch(uint32_t colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(ToQColor(colour));
    return image;
}

ColourRow::ColourRow(QPushButton* button, QLineEdit* field, QObject* parent)
    : QObject(parent)
    , m_button(button)
    , m_field(field)
{
    // The field changes only through setColour; colour() reads the value back from its text.
    m_field->setReadOnly(true);
    m_button->setIconSize(QSize(34, 12));
    connect(m_button, &QPushButton::clicked, this, [this] { choose(); });
}

void ColourRow::setColour(uint32_t colour)
{
    m_button->setIcon(QIcon(QPixmap::fromImage(Swatch(colour, 34, 12))));
    m_field->setText(ColorToHex(colour));
}

uint32_t ColourRow::colour() const
{
    return HexToColor(m_field->text());
}

void ColourRow::choose()
{
    const uint32_t current = colour();
    const std::optional<QColor> chosen = AppRequesters().colour(m_button->window(), ToQColor(current));
    // Cancel gives no value; a colour equal to the current one leaves the row unchanged.
    if (chosen && chosen->isValid() && FromQColor(*chosen) != current)
        setColour(FromQColor(*chosen));
}

void FillColorList(QComboBox* list, const QString& colours)
{
    for (const QString& part : colours.split(u',')) {
        const QString colour = part.trimmed();
        list->addItem(QIcon(QPixmap::fromImage(Swatch(HexToColor(colour), 16, 16))), ColorName(colour),
            QVariant::fromValue(HexToColor(colour)));
    }
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

void SelectItemByData(QComboBox* list, uint32_t value)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toUInt() == value) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

uint32_t ChosenColour(const QComboBox* list)
{
    // Black (0) when no item is chosen.
    return list->currentIndex() < 0 ? 0 : list->currentData().toUInt();
}

void AddColorFromRequester(QWidget* parent, QComboBox* list, QString& colourList)
{
    const std::optional<QColor> chosen = AppRequesters().colour(parent, ToQColor(ChosenColour(list)));
    if (!chosen || !chosen->isValid())
        return;
    const uint32_t colour = FromQColor(*chosen);
    // Checks the settings text, not the combo items, for a colour that is already listed.
    const QStringList parts = colourList.split(u',');
    const bool listed
        = std::any_of(parts.begin(), parts.end(), [&](const QString& part) { return HexToColor(part.trimmed()) == colour; });
    if (!listed) {
        AppendColour(list, colour);
        // The text gains ",RRGGBB" so it stays in step with the appended item.
        colourList += u',' + ColorToHex(colour);
    }
    // Chooses the new item or the one already listed.
    SelectItemByData(list, colour);
}
