// The pages of the preferences window: rows placed from the row tables, the sub-pages of
// the input families and output formats, the panes, and the rules that show, hide,
// enable and disable rows.
#include "gui/preferences_editors.h"
#include "gui/preferences_window.h"

#include "core/format_registry.h"
#include "core/settings_fields.h"
#include "core/app_records.h"
#include "settings/language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

using namespace preference_rows_detail;

namespace {

// Table texts are Latin-1 strings.
QString View(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString Pref(std::string_view key)
{
    return Text(QStringLiteral("Preferences"), View(key));
}

// "Output" and "Format" give "output/format"; lower-casing makes find and row ignore letter case.
QString SettingName(std::string_view section, std::string_view key)
{
    return (View(section) + u'/' + View(key)).toLower();
}

// Page and pane places, in the window's and the page's coordinates.
const QRect kPageArea(140, 50, 450, 255);
// Panes sit 40 pixels below the page top, under the selector row 0, which starts at y 10.
const QRect kPaneArea(0, 40, 450, 215);
constexpr int kScrollStep = 10;

// Rows are 30 pixels apart: index 0 is at 10, index 3 at 100.
int RowTop(int index)
{
    return 10 + 30 * index;
}

QPushButton* MoreButton(QWidget* parent, int y)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    // Placed at x 389 with width 22, so its right edge lines up with the 240-wide controls that
    // end at 410.
    button->setGeometry(389, y - 1, 22, 22);
    button->setAutoDefault(false);
    return button;
}

QComboBox* List(QWidget* parent, const QRect& place, Items items = {})
{
    auto* list = new QComboBox(parent);
    list->setGeometry(place);
    // Each item's data is its position 0, 1, 2 in the table.
    int position = 0;
    for (const std::string_view item : items)
        list->addItem(Pref(item), position++);
    return list;
}

} // namespace

QList<QWidget*> PreferenceRow::widgets() const
{
    QList<QWidget*> all;
    // Empty slots are skipped, so the show, hide and enable calls touch only the widgets that
    // exist.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             label, list, check, slider, spin, field, button, date}) {
        if (widget)
            all.append(widget);
    }
    return all;
}

void PreferenceRow::setEnabled(bool enabled) const
{
    for (QWidget* widget : widgets())
        widget->setEnabled(enabled);
}

void PreferenceRow::setVisible(bool visible) const
{
    for (QWidget* widget : widgets())
        widget->setVisible(visible);
}

// With an empty inner size the page is a plain widget; otherwise a frameless scroll area around a
// content widget of that fixed size. The content widget is returned so that rows go inside it.
// m_pages holds what is shown or hidden, and m_pageContents holds where the rows live. Each page
// starts hidden.
QWidget* PreferencesWindow::makePage(int n, QSize inner)
{
    QWidget* content = nullptr;
    QWidget* page = nullptr;
    if (inner.isEmpty()) {
        page = content = new QWidget(this);
    } else {
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        content = new QWidget;
        content->setFixedSize(inner);
        area->setWidget(content);
        area->verticalScrollBar()->setSingleStep(kScrollStep);
        area->horizontalScrollBar()->setSingleStep(kScrollStep);
        page = area;
    }
    page->setGeometry(kPageArea);
    page->hide();
    m_pages[std::size_t(n)] = page;
    m_pageContents[std::size_t(n)] = content;
    return content;
}

// Returns the scroll area, not its content, so the pane can be shown or hidden as a whole; callers
// reach the rows through widget().
QWidget* PreferencesWindow::makePane(QWidget* page, QSize inner)
{
    auto* area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    area->setGeometry(kPaneArea);
    auto* content = new QWidget;
    content->setFixedSize(inner);
    area->setWidget(content);
    area->verticalScrollBar()->setSingleStep(kScrollStep);
    area->horizontalScrollBar()->setSingleStep(kScrollStep);
    return area;
}

PreferenceRow* PreferencesWindow::addRow(QWidget* parent, int index, const RowSpec& spec)
{
    // The row is kept by m_rows, while its widgets belong to `parent`. The row keeps a pointer to
    // `spec`, so the spec must outlive the row.
    auto row = std::make_unique<PreferenceRow>();
    row->spec = &spec;
    const int y = RowTop(index);
    row->label = new QLabel(Pref(spec.label), parent);
    row->label->setGeometry(10, y + 3, 160, 20);
    switch (spec.kind) {
    case RowKind::Choice:
    case RowKind::Fixed:
    case RowKind::Language:
    case RowKind::Theme:
    case RowKind::Family:
    case RowKind::Format:
    case RowKind::Depth:
        // Controls start at x 170, right of the 160-wide label, and most end at 410.
        row->list = List(parent, QRect(170, y, 240, 21), spec.items);
        break;
    case RowKind::Switch:
        row->check = new QCheckBox(parent);
        row->check->setGeometry(170, y, 240, 20);
        break;
    case RowKind::Slider:
    case RowKind::Gamma: {
        row->slider = new QSlider(Qt::Horizontal, parent);
        row->slider->setGeometry(170, y, 170, 20);
        row->slider->setRange(spec.sliderMin, spec.sliderMax);
        row->spin = spec.kind == RowKind::Gamma ? new GammaSpinBox(parent) : new LenientSpinBox(parent);
        row->spin->setGeometry(340, y, 70, 20);
        // The spin range is the slider range minus the offset: slider 0..200 with offset 100 gives
        // spin -100..100.
        row->spin->setRange(spec.sliderMin - spec.offset, spec.sliderMax - spec.offset);
        // Parented to the spin box, so the link is deleted with it.
        new SliderPair(row->slider, row->spin, spec.offset, row->spin);
        break;
    }
    case RowKind::Number: {
        row->field = new QLineEdit(parent);
        row->field->setGeometry(170, y, 160, 20);
        // Digits only, at most nine: a number that always fits the setting.
        row->field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), row->field));
        // A unit list sits beside the number field.
        row->list = List(parent, QRect(340, y - 1, 70, 21), spec.items);
        break;
    }
    case RowKind::Colour:
        row->button = new QPushButton(parent);
        row->button->setGeometry(170, y - 1, 44, 22);
        row->button->setAutoDefault(false);
        row->field = new QLineEdit(parent);
        row->field->setGeometry(220, y, 190, 20);
        // The ColourRow is parented to the field, so it lives exactly as long as the field does.
        row->colour = new ColourRow(row->button, row->field, row->field);
        break;
    case RowKind::Line:
        row->field = new QLineEdit(parent);
        row->field->setGeometry(170, y, 240, 20);
        break;
    case RowKind::File:
        row->field = new QLineEdit(parent);
        row->field->setGeometry(170, y, 214, 20);
        row->button = MoreButton(parent, y);
        connect(row->button, &QPushButton::clicked, this, [this] { chooseWatermarkImage(); });
        break;
    case RowKind::Font:
        row->list = List(parent, QRect(170, y, 214, 21));
        row->button = MoreButton(parent, y);
        connect(row->button, &QPushButton::clicked, this, [this] { chooseFont(); });
        break;
    case RowKind::ColourList: {
        row->list = List(parent, QRect(170, y, 214, 21));
        row->list->setIconSize(QSize(16, 16));
        row->button = MoreButton(parent, y);
        QComboBox* list = row->list;
        const RowSpec* rowSpec = &spec;
        connect(row->button, &QPushButton::clicked, this, [this, list, rowSpec] {
            // On each click the settings text is looked up afresh; a colour is added only when the
            // field is a QString, and the settings text is changed in place.
            const auto field = SettingFieldRef(AppSettings(), rowSpec->section, rowSpec->unitKey);
            if (field && std::holds_alternative<QString*>(*field))
                AddColorFromRequester(this, list, *std::get<QString*>(*field));
        });
        break;
    }
    case RowKind::Date:
        row->date = new QDateTimeEdit(parent);
        row->date->setGeometry(170, y, 240, 21);
        // UTC times between 1970-01-01 00:00 and 9999-12-31 23:59:59.
        row->date->setTimeSpec(Qt::UTC);
        row->date->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm"));
        row->date->setDateTimeRange(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
        break;
    }
    PreferenceRow* made = row.get();
    // A row without a key cannot be looked up; a later row with the same setting name replaces the
    // earlier one in the lookup.
    if (!spec.key.empty())
        m_rowsBySetting.insert(SettingName(spec.section, spec.key), made);
    m_rows.push_back(std::move(row));
    return made;
}

template <std::size_t N> void PreferencesWindow::addRows(QWidget* parent, int first, const RowSpec (&specs)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        addRow(parent, first + int(i), specs[i]);
}

PreferenceRow* PreferencesWindow::find(std::string_view section, std::string_view key) const
{
    // Null when no row has this setting.
    return m_rowsBySetting.value(SettingName(section, key));
}

const PreferenceRow* PreferencesWindow::row(const QString& section, const QString& key) const
{
    return m_rowsBySetting.value((section + u'/' + key).toLower());
}

void PreferencesWindow::buildPages()
{
    // Pages 0 to 8 are built in order; the rules are connected only after all their rows exist.
    addRows(makePage(0, {}), 0, kGeneralRows);
    addRows(makePage(1, {}), 0, kInterfaceRows);

    static constexpr RowSpec kFamilyRow = {"Input Format", RowKind::Family, "Input", "Format"};
    QWidget* input = makePage(2, {});
    addRow(input, 0, kFamilyRow);
    // Each input family gets its own sub-widget in the pane area. Its rows follow the order of
    // OptionKeysOf, not the table order, and the index restarts at 0 for each family.
    for (const QString& family : InputFamilies()) {
        auto* sub = new QWidget(input);
        sub->setGeometry(kPaneArea);
        int index = 0;
        for (const std::string_view key : OptionKeysOf("Input", family)) {
            for (const RowSpec& spec : kInputRows) {
                if (spec.key == key)
                    addRow(sub, index++, spec);
            }
        }
        m_familyPages.insert(family, sub);
    }

    static constexpr RowSpec kFormatRow = {"Output Format", RowKind::Format, "Output", "Format"};
    QWidget* output = makePage(3, {});
    addRow(output, 0, kFormatRow);
    for (const QString& extension : OutputExtensions()) {
        auto* sub = new QWidget(output);
        sub->setGeometry(kPaneArea);
        int index = 0;
        for (const std::string_view key : OptionKeysOf("Output", extension)) {
            // Only the first key ending in "BPP" makes a row; that Depth row is built at run time
            // and placed first.
            if (key.ends_with("BPP")) {
                m_madeSpecs.push_back({"Bits Per Pixel", RowKind::Depth, "Output", key});
                addRow(sub, index++, m_madeSpecs.back());
                break;
            }
        }
        // The remaining rows follow the format's option keys, using the kOutputRows entries that
        // match.
        for (const std::string_view key : OptionKeysOf("Output", extension)) {
            for (const RowSpec& spec : kOutputRows) {
                if (spec.key == key)
                    addRow(sub, index++, spec);
            }
        }
        // Only the "pcx" page gets this extra row, placed last.
        if (extension == u"pcx")
            addRow(sub, index++, kPcxCompressionRow);
        m_formatPages.insert(extension, sub);
    }

    // These content sizes are taller than the 255-pixel page, so pages 4 and 5 scroll.
    addRows(makePage(4, {420, 375}), 0, kTransformRows);
    addRows(makePage(5, {420, 285}), 0, kAdjustmentRows);

    QWidget* frame = makePage(6, {});
    addRow(frame, 0, kFrameTypeRow);
    m_solidPane = makePane(frame, {420, 310});
    // makePane always returns a QScrollArea, so the cast holds.
    addRows(static_cast<QScrollArea*>(m_solidPane)->widget(), 0, kSolidPaneRows);

    QWidget* watermark = makePage(7, {});
    addRow(watermark, 0, kWatermarkTypeRow);
    // The 610-tall text pane scrolls inside the 215-pixel pane area.
    m_textPane = makePane(watermark, {420, 610});
    addRows(static_cast<QScrollArea*>(m_textPane)->widget(), 0, kTextPaneRows);
    m_imagePane = makePane(watermark, {420, 310});
    addRows(static_cast<QScrollArea*>(m_imagePane)->widget(), 0, kImagePaneRows);

    addRows(makePage(8, {}), 0, kAdvancedRows);

    // Each rule follows its trigger.
    const auto onChoice = [this](std::string_view section, std::string_view key, void (PreferencesWindow::*rule)()) {
        // Calls the rule member each time the row's chosen item changes.
        connect(find(section, key)->list, &QComboBox::currentIndexChanged, this, [this, rule] { (this->*rule)(); });
    };
    const auto onSwitch = [this](std::string_view key, void (PreferencesWindow::*rule)()) {
        // Looks the key up in Transform first, then in Adjustment.
        connect(find("Transform", key) ? find("Transform", key)->check : find("Adjustment", key)->check,
            &QCheckBox::toggled, this, [this, rule] { (this->*rule)(); });
    };
    onChoice("Input", "Format", &PreferencesWindow::showFamilyPage);
    onChoice("Output", "Format", &PreferencesWindow::showFormatPage);
    // Connected only when the row exists, because input rows are built from OptionKeysOf.
    if (find("Input", "RAW Load As"))
        onChoice("Input", "RAW Load As", &PreferencesWindow::applyRawRules);
    onSwitch("Do Image Rotation", &PreferencesWindow::applyRotationRules);
    onSwitch("Do Image Resize", &PreferencesWindow::applyResizeRules);
    onSwitch("Do Image Threshold", &PreferencesWindow::applyThresholdRules);
    onSwitch("Do Image Dither", &PreferencesWindow::applyDitherRules);
    onChoice("Frame", "Do Frame", &PreferencesWindow::showFramePane);
    onChoice("Watermark", "Do Watermark", &PreferencesWindow::showWatermarkPane);
    onChoice("Watermark", "Text Size", &PreferencesWindow::applyTextScaleRule);
    onChoice("Watermark", "Image Size", &PreferencesWindow::applyImageScaleRule);
    onChoice("Advanced", "File Timestamp", &PreferencesWindow::applyTimestampRule);
}

void PreferencesWindow::showFamilyPage()
{
    const QString chosen = find("Input", "Format")->list->currentData().toString();
    // Shows the sub-page whose key equals the chosen item's data as text and hides all the others;
    // when none matches, none is shown.
    for (auto it = m_familyPages.cbegin(); it != m_familyPages.cend(); ++it)
        it.value()->setVisible(it.key() == chosen);
}

void PreferencesWindow::showFormatPage()
{
    const QString chosen = find("Output", "Format")->list->currentData().toString();
    for (auto it = m_formatPages.cbegin(); it != m_formatPages.cend(); ++it)
        it.value()->setVisible(it.key() == chosen);
}

void PreferencesWindow::applyRawRules()
{
    const PreferenceRow* loadAs = find("Input", "RAW Load As");
    if (!loadAs)
        return;
    const int item = loadAs->list->currentIndex();
    // Items 1 and 2 enable the size rows; items 4 and 5 enable tone mapping.
    const bool sized = item == 1 || item == 2;
    const bool deep = item == 4 || item == 5;
    for (const std::string_view key : {"RAW Header Size", "RAW Image Width", "RAW Image Height"})
        find("Input", key)->setEnabled(sized);
    find("Input", "RAW Tone Mapping")->setEnabled(deep);
}

void PreferencesWindow::applyRotationRules()
{
    const bool on = find("Transform", "Do Image Rotation")->check->isChecked();
    for (const std::string_view key : {"Image Rotation Type", "Image Rotation", "Image Rotation Back Color"})
        find("Transform", key)->setEnabled(on);
}

void PreferencesWindow::applyResizeRules()
{
    const bool on = find("Transform", "Do Image Resize")->check->isChecked();
    for (const std::string_view key :
        {"Image Width", "Image Height", "Keep Aspect Ratio", "Image Resize Type", "Image Resize Algorithm"})
        find("Transform", key)->setEnabled(on);
}

void PreferencesWindow::applyThresholdRules()
{
    find("Adjustment", "Image Threshold")->setEnabled(find("Adjustment", "Do Image Threshold")->check->isChecked());
}

void PreferencesWindow::applyDitherRules()
{
    find("Adjustment", "Image Dither Algorithm")->setEnabled(find("Adjustment", "Do Image Dither")->check->isChecked());
}

void PreferencesWindow::showFramePane()
{
    // Only item 1 shows the solid pane.
    m_solidPane->setVisible(find("Frame", "Do Frame")->list->currentIndex() == 1);
}

void PreferencesWindow::showWatermarkPane()
{
    const int type = find("Watermark", "Do Watermark")->list->currentIndex();
    // Item 1 shows the text pane, item 2 the image pane, and any other item neither.
    m_textPane->setVisible(type == 1);
    m_imagePane->setVisible(type == 2);
}

void PreferencesWindow::applyTextScaleRule()
{
    // Hides the whole row, label included, not just the control.
    find("Watermark", "Text Scale")->setVisible(find("Watermark", "Text Size")->list->currentIndex() == 1);
}

void PreferencesWindow::applyImageScaleRule()
{
    find("Watermark", "Image Scale")->setVisible(find("Watermark", "Image Size")->list->currentIndex() == 1);
}

void PreferencesWindow::applyTimestampRule()
{
    // Only item 2 enables the custom timestamp.
    find("Advanced", "Custom Timestamp")->setEnabled(find("Advanced", "File Timestamp")->list->currentIndex() == 2);
}
