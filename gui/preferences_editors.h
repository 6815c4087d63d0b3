#pragma once

#include <QImage>
#include <QObject>
#include <QSpinBox>
#include <QString>
#include <QStringView>
#include <QValidator>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

// A spin box that takes any number as it is typed (a sign and up to 9 digits; blanks
// around it) and brings it into its range only when the edit is committed: Enter, the
// focus leaving, an arrow, or interpretText() before the value is read. An empty text
// reads as 0, which the range then raises to its lowest value when 0 lies outside it.
class LenientSpinBox : public QSpinBox
{
public:
    explicit LenientSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
};

// The gamma spin box: its value is in hundredths (1..999) and it shows value / 100 with
// two decimals ("1.00"). A typed text is read as a decimal, digit by digit.
class GammaSpinBox : public LenientSpinBox
{
public:
    explicit GammaSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
};

// A decimal text in hundredths, rounded to the nearest (halves up), read digit by digit:
// "2.345" gives 235, "1.005" gives 101, "" or "." 0, "-0.5" -50. Very long numbers
// saturate far outside any spin range.
int64_t HundredthsFromText(QStringView text);

// The gamma spin value of a setting: gamma x 100 rounded to the nearest, in 1..999; a
// gamma that is not a finite number gives 100.
int GammaHundredths(float gamma);

// Keeps a slider and a spin box in step: the slider shows the spin value plus `offset`.
class SliderPair : public QObject
{
public:
    SliderPair(QSlider* slider, QSpinBox* spin, int offset, QObject* parent);

private:
    QSlider* m_slider;
    QSpinBox* m_spin;
    int m_offset;
};

// The name of a colour text for a colour list: the Preferences text of its name when it
// is one of the named colours (letter case aside), else "Color #RRGGBB".
QString ColorName(const QString& text);

// A solid picture of a colour (0xRRGGBB), 24 bits per pixel.
QImage Swatch(uint32_t colour, int width, int height);

// A colour row: an image button with a 34 x 12 swatch and a read-only RRGGBB field.
class ColourRow : public QObject
{
public:
    ColourRow(QPushButton* button, QLineEdit* field, QObject* parent);

    // SetColorRow: the swatch and the text of `colour`.
    void setColour(uint32_t colour);
    // The colour of the text field.
    uint32_t colour() const;
    // ChooseRowColor: the colour requester, started at the row's colour; a different
    // colour chosen is shown.
    void choose();

private:
    QPushButton* m_button;
    QLineEdit* m_field;
};

// FillColorList: one item per ","-separated part of `colours` (blanks trimmed), with
// ColorName as text, a 16 x 16 swatch and the colour as data; the first item chosen.
void FillColorList(QComboBox* list, const QString& colours);

// SelectItemByData: chooses the first item whose data equals `value`; nothing changes
// when there is none.
void SelectItemByData(QComboBox* list, uint32_t value);

// The colour of a colour list's chosen item (black when none is chosen).
uint32_t ChosenColour(const QComboBox* list);

// AddColorFromRequester: the colour requester, started at the chosen item's colour. A
// colour no part of `colourList` names is appended to the list and to `colourList`
// (",RRGGBB"); then it is chosen. Cancel changes nothing.
void AddColorFromRequester(QWidget* parent, QComboBox* list, QString& colourList);
