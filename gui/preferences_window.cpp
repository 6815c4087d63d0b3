/*
 * Runs the preferences dialog: a fixed-size, window-modal child of the main window with a page
 * tree on the left and one page shown at a time. ShowPreferencesWindow creates the dialog only
 * when none is visible and calls fillPreferences, which copies each setting into its row's editor
 * through fillRow and then runs the page rules. OK runs commitPreferences, which writes every row
 * back through commitRow, derives the colour-correction flag, saves and calls ApplyToMainWindow;
 * Defaults resets instead, and every exit ends in closePreferences, which hides and deletes the
 * dialog. Settings are reached as SettingRef pointers found by section and key, and RebuildRequest
 * carries how much of the main window must be rebuilt.
 */
#include "gui/preferences_window.h"

#include "core/app_records.h"
#include "core/colour.h"
#include "core/format_registry.h"
#include "core/numbers.h"
#include "core/settings_fields.h"
#include "gui/add_inputs.h"
#include "gui/icon_sets.h"
#include "gui/main_window.h"
#include "gui/preferences_editors.h"
#include "gui/requesters.h"
#include "gui/themes.h"
#include "gui/window_start.h"
#include "settings/ini_store.h"
#include "settings/language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <type_traits>

namespace {

// Builds the text from the view's Latin-1 bytes with an explicit length, so a view need not end in
// a null character.
QString View(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Row labels, page names and the None and Auto items are all looked up through here.
QString Pref(std::string_view key)
{
    return Text(QStringLiteral("Preferences"), View(key));
}

QString DialogText(const char* key)
{
    return Text(QStringLiteral("Dialog"), QString::fromLatin1(key));
}

// An empty result makes fillRow show a default and commitRow write nothing.
std::optional<SettingRef> FieldOf(const RowSpec& spec, std::string_view key)
{
    return SettingFieldRef(AppSettings(), spec.section, key);
}

int64_t ReadNumber(const SettingRef& field)
{
    // Text settings are parsed leniently, a float is truncated toward zero with NaN or infinity
    // read as 0 (2.7 gives 2), and any other field type is widened as it is.
    return std::visit(
        [](auto* target) -> int64_t {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>)
                return ParseLenientInteger(*target);
            else if constexpr (std::is_same_v<T, float>)
                return std::isfinite(*target) ? int64_t(*target) : 0;
            else
                return int64_t(*target);
        },
        field);
}

// Text settings get the decimal digits, so 150 becomes "150"; any other type takes the value
// converted to its own type.
void WriteNumber(const SettingRef& field, int64_t value)
{
    std::visit(
        [value](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>)
                *target = QString::number(value);
            else
                *target = T(value);
        },
        field);
}

// A field that is not text reads as an empty string, and WriteText leaves such a field untouched.
QString ReadText(const SettingRef& field)
{
    return std::holds_alternative<QString*>(field) ? *std::get<QString*>(field) : QString();
}

void WriteText(const SettingRef& field, const QString& text)
{
    if (std::holds_alternative<QString*>(field))
        *std::get<QString*>(field) = text;
}

// The position of a choice's setting, or -1 (no item) when it lies outside the items.
int ChoiceIndex(const QComboBox* list, int64_t value)
{
    // Example: a stored 7 in a six-item list gives -1, so the list shows no item and commitRow
    // leaves the setting as it was.
    return value >= 0 && value < list->count() ? int(value) : -1;
}

// The picture types of the watermark image requester.
struct PictureType
{
    std::string_view name;
    // Up to four per type; unused slots are empty views, which WatermarkImageFilters skips.
    std::string_view extensions[4];
};

// clang-format off
constexpr PictureType kPictureTypes[] = {
    // name                        extensions
    { "Portable Network Graphics", { "png" } },
    { "Windows or OS/2 Bitmap",    { "bmp", "rle", "dib" } },
    { "JPEG File",                 { "jpg", "jpeg", "jpe", "jif" } },
};
// clang-format on

QStringList WatermarkImageFilters()
{
    // Builds one filter per picture type while collecting every pattern into all, then puts a
    // combined All Supported Files filter first and All Files last: All Supported, PNG, BMP, JPEG,
    // All Files.
    QStringList all;
    QStringList filters;
    for (const PictureType& type : kPictureTypes) {
        QStringList patterns;
        for (const std::string_view extension : type.extensions) {
            if (!extension.empty())
                patterns.append(AnyCasePattern(View(extension)));
        }
        all += patterns;
        filters.append(View(type.name) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    // Prepended only after the loop, since all holds every pattern only then.
    filters.prepend(DialogText("All Supported Files") + QStringLiteral(" (") + all.join(u' ') + u')');
    filters.append(DialogText("All Files") + QStringLiteral(" (*)"));
    return filters;
}

// Font Style items after the style of a font: Regular, Bold, Italic, Bold Italic.
int StyleItem(const QFont& font)
{
    // Bold gives 1, italic 2 and both 3, matching the positions of Regular, Bold, Italic and Bold
    // Italic in the Font Style list.
    return (font.bold() ? 1 : 0) + (font.italic() ? 2 : 0);
}

} // namespace

// One shared request set by commitPreferences and resetPreferences and consumed by
// ApplyToMainWindow: 0 asks for nothing, 2 reloads icons and the toolbar, 1 rebuilds menu, toolbar
// and side bars.
int& RebuildRequest()
{
    static int request = 0;
    return request;
}

QString ThemeKeyAt(int position)
{
    // Counts only themes with a display name, the same ones fillThemeList lists, so position n
    // names the nth list item; with named A, unnamed B and named C, position 1 gives C. Past the
    // last listed theme it returns an empty key.
    int listed = 0;
    for (const InstalledTheme& theme : InstalledThemes()) {
        if (theme.displayName.isEmpty())
            continue;
        if (listed++ == position)
            return theme.key;
    }
    return {};
}

PreferencesWindow::PreferencesWindow(MainWindow& owner)
    : QDialog(&owner)
    , m_owner(&owner)
{
    setWindowTitle(Pref("Title"));
    setFixedSize(600, 350);
    setWindowModality(Qt::WindowModal);

    m_pageList = new QTreeWidget(this);
    m_pageList->setGeometry(10, 10, 120, 295);
    m_pageList->setHeaderHidden(true);
    m_pageList->setRootIsDecorated(false);
    m_pageList->setColumnCount(1);
    // Items are added in kPageNames order, so an item's top-level index is the page number
    // showPage takes.
    for (const std::string_view name : kPageNames)
        new QTreeWidgetItem(m_pageList, {Pref(name)});
    // A null item gives index -1, which showPage ignores.
    connect(m_pageList, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* item) { showPage(m_pageList->indexOfTopLevelItem(item)); });

    auto* header = new QFrame(this);
    header->setGeometry(140, 10, 450, 30);
    header->setFrameShape(QFrame::Box);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    m_pageTitle = new QLabel(this);
    m_pageTitle->setGeometry(150, 17, 330, 20);
    m_pageTitle->setAutoFillBackground(true);
    m_pageTitle->setPalette(white);
    // The system's own dialog font, 10 points, bold.
    QFont titleFont = QApplication::font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    m_pageTitle->setFont(titleFont);

    buildPages();

    // Buttons are not auto-default, so pressing Enter in a field does not press a focused button.
    const auto button = [this](const char* key, const QRect& place) {
        auto* made = new QPushButton(DialogText(key), this);
        made->setGeometry(place);
        made->setAutoDefault(false);
        return made;
    };
    m_defaults = button("Defaults", {10, 315, 80, 25});
    m_ok = button("OK", {420, 315, 80, 25});
    m_cancel = button("Cancel", {510, 315, 80, 25});
    // All three buttons end in closePreferences; only OK writes the editors back.
    connect(m_defaults, &QPushButton::clicked, this, [this] { resetPreferences(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { commitPreferences(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { closePreferences(); });
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::showPage(int n)
{
    // Out-of-range page numbers are ignored.
    if (n < 0 || n >= kPageCount)
        return;
    m_pageTitle->setText(Pref(kPageNames[std::size_t(n)]));
    for (int i = 0; i < kPageCount; ++i)
        m_pages[std::size_t(i)]->setVisible(i == n);
    m_currentPage = n;
    // Blocks the tree's signals so selecting the item does not emit currentItemChanged and call
    // showPage again.
    const QSignalBlocker quiet(m_pageList);
    m_pageList->setCurrentItem(m_pageList->topLevelItem(n));
}

void PreferencesWindow::fillPreferences(int startPage)
{
    // Every row is filled before the show and apply calls, so they run once each editor holds its
    // stored value.
    for (const auto& row : m_rows)
        fillRow(*row);
    showFamilyPage();
    showFormatPage();
    applyRawRules();
    applyRotationRules();
    applyResizeRules();
    applyThresholdRules();
    applyDitherRules();
    showFramePane();
    applyTextScaleRule();
    applyImageScaleRule();
    showWatermarkPane();
    applyTimestampRule();
    // A start page out of range falls back to the first page.
    showPage(startPage >= 0 && startPage < kPageCount ? startPage : 0);
}

void PreferencesWindow::fillRow(PreferenceRow& row)
{
    const RowSpec& spec = *row.spec;
    // The pcx row has an empty key and so no field; a key the settings lack gives no field either.
    const std::optional<SettingRef> field = spec.key.empty() ? std::nullopt : FieldOf(spec, spec.key);
    const Settings& settings = AppSettings();
    switch (spec.kind) {
    case RowKind::Choice:
        // No field reads as -1, which selects no item.
        row.list->setCurrentIndex(ChoiceIndex(row.list, field ? ReadNumber(*field) : -1));
        break;
    case RowKind::Fixed:
    case RowKind::Language:
        row.list->setCurrentIndex(0);
        break;
    case RowKind::Switch:
        row.check->setChecked(field && ReadNumber(*field) != 0);
        break;
    case RowKind::Slider:
        // Clamped into the spin box's range before the int cast; the slider then takes spin value
        // plus offset, so a brightness spin value of -20 with offset 100 puts the slider at 80.
        row.spin->setValue(int(std::clamp<int64_t>(field ? ReadNumber(*field) : 0, row.spin->minimum(), row.spin->maximum())));
        row.slider->setValue(row.spin->value() + spec.offset);
        break;
    case RowKind::Gamma:
        // Gamma is read straight from the adjustment settings as hundredths, and the slider shares
        // the spin value with no offset.
        row.spin->setValue(GammaHundredths(settings.adjustment.imageGamma));
        row.slider->setValue(row.spin->value());
        break;
    case RowKind::Number: {
        row.field->setText(field ? QString::number(ReadNumber(*field)) : QString());
        const std::optional<SettingRef> unit = spec.unitKey.empty() ? std::nullopt : FieldOf(spec, spec.unitKey);
        // Without a unit key the first unit is shown; a stored unit outside the list shows none.
        row.list->setCurrentIndex(unit ? ChoiceIndex(row.list, ReadNumber(*unit)) : 0);
        break;
    }
    case RowKind::Colour:
        row.colour->setColour(HexToColor(field ? ReadText(*field) : QString()));
        break;
    case RowKind::Line:
    case RowKind::File:
        row.field->setText(field ? ReadText(*field) : QString());
        break;
    case RowKind::Font:
        fillFontList();
        break;
    case RowKind::ColourList: {
        // The colour list comes from the setting named by unitKey, not from the row's items.
        const std::optional<SettingRef> colours = FieldOf(spec, spec.unitKey);
        FillColorList(row.list, colours ? ReadText(*colours) : QString());
        // A text that is no colour (not six characters) is in no list: the first stays.
        const QString colour = field ? ReadText(*field) : QString();
        if (colour.size() == 6)
            SelectItemByData(row.list, HexToColor(colour));
        break;
    }
    case RowKind::Date: {
        // Keeps the stored seconds and the time the picker actually shows, so commitRow can write
        // the stored value back unchanged when the picker was not touched, even if the clamp below
        // moved it into the picker's range.
        m_storedTimestamp = settings.advanced.customTimestamp;
        // The stored seconds are a local date and time: shown as they are, no zone shift.
        const QDateTime shown = QDateTime::fromSecsSinceEpoch(
            std::clamp<qint64>(m_storedTimestamp, row.date->minimumDateTime().toSecsSinceEpoch(),
                row.date->maximumDateTime().toSecsSinceEpoch()),
            Qt::UTC);
        row.date->setDateTime(shown);
        m_shownTimestamp = row.date->dateTime();
        break;
    }
    case RowKind::Theme:
        fillThemeList();
        break;
    case RowKind::Family: {
        // Items show the upper-cased family and carry it unchanged as data; a stored family not in
        // the list selects the first item, and an empty list selects none.
        row.list->clear();
        for (const QString& family : InputFamilies())
            row.list->addItem(family.toUpper(), family);
        const int chosen = row.list->findData(settings.input.format);
        row.list->setCurrentIndex(row.list->count() > 0 ? std::max(chosen, 0) : -1);
        break;
    }
    case RowKind::Format: {
        // The format box of the main window without descriptions.
        row.list->clear();
        for (const QString& extension : OutputExtensions())
            row.list->addItem(OutputFormatLabel(extension, false), extension);
        const int chosen = row.list->findData(settings.output.format);
        row.list->setCurrentIndex(row.list->count() > 0 ? std::max(chosen, 0) : -1);
        break;
    }
    case RowKind::Depth:
        // The extension is the key's first word, lower-cased: a key beginning with TIFF fills the
        // list with the depths of tiff.
        fillDepthList(row, View(spec.key).section(u' ', 0, 0).toLower());
        break;
    }
}

void PreferencesWindow::fillFontList()
{
    PreferenceRow* row = find("Watermark", "Font");
    WatermarkSettings& watermark = AppSettings().watermark;
    // An empty font list is seeded with the current font, written into the settings before any
    // commit.
    if (watermark.fonts.isEmpty())
        watermark.fonts = watermark.font;
    row->list->clear();
    for (const QString& part : watermark.fonts.split(u','))
        row->list->addItem(part.trimmed());
    row->list->setCurrentIndex(0);
    // Matched without regard to case; a font not in the list leaves the first item chosen.
    const int chosen = row->list->findText(watermark.font, Qt::MatchFixedString);
    if (chosen >= 0)
        row->list->setCurrentIndex(chosen);
}

void PreferencesWindow::fillThemeList()
{
    // Each item carries its key, so that a theme without a display name, which is not
    // listed, cannot shift the keys of the themes after it.
    PreferenceRow* row = find("Interface", "UI Theme");
    row->list->clear();
    int chosen = 0;
    for (const InstalledTheme& theme : InstalledThemes()) {
        if (theme.displayName.isEmpty())
            continue;
        if (theme.key == AppSettings().interface.uiTheme)
            chosen = row->list->count();
        row->list->addItem(theme.displayName, theme.key);
    }
    // An empty list gets a None item with an empty key, so the chosen index 0 always names an
    // item.
    if (row->list->count() == 0)
        row->list->addItem(Pref("None"), QString());
    row->list->setCurrentIndex(chosen);
}

void PreferencesWindow::fillDepthList(const PreferenceRow& row, const QString& extension)
{
    row.list->clear();
    for (const int depth : BppChoicesOf(extension))
        row.list->addItem(depth == 0 ? Pref("Auto") : QString::number(depth), depth);
    const std::optional<SettingRef> field = FieldOf(*row.spec, row.spec->key);
    const int64_t depth = field ? ReadNumber(*field) : 0;
    // A stored 0 selects the first item; any other depth is matched by its digits, so 24 selects
    // the item 24 and a depth the format lacks selects none.
    row.list->setCurrentIndex(depth == 0 ? 0 : row.list->findText(QString::number(depth)));
}

void PreferencesWindow::commitRow(const PreferenceRow& row)
{
    const RowSpec& spec = *row.spec;
    const std::optional<SettingRef> field = spec.key.empty() ? std::nullopt : FieldOf(spec, spec.key);
    // Rows with no field, such as the pcx row, write nothing.
    if (!field)
        return;
    switch (spec.kind) {
    case RowKind::Choice:
        // No selection leaves the setting as it was.
        if (row.list->currentIndex() >= 0)
            WriteNumber(*field, row.list->currentIndex());
        break;
    case RowKind::Switch:
        WriteNumber(*field, row.check->isChecked() ? 1 : 0);
        break;
    case RowKind::Slider:
        // Takes in text still being typed in the spin box, so the written value matches what is
        // shown.
        row.spin->interpretText();
        WriteNumber(*field, row.spin->value());
        break;
    case RowKind::Gamma:
        row.spin->interpretText();
        // Hundredths back to gamma: a spin value of 150 stores 1.5.
        AppSettings().adjustment.imageGamma = float(row.spin->value()) / 100.0f;
        break;
    case RowKind::Number:
        WriteNumber(*field, ParseLenientInteger(row.field->text()));
        // The unit is stored only for rows with a unit key and a chosen unit.
        if (!spec.unitKey.empty() && row.list->currentIndex() >= 0) {
            if (const std::optional<SettingRef> unit = FieldOf(spec, spec.unitKey))
                WriteNumber(*unit, row.list->currentIndex());
        }
        break;
    case RowKind::Colour:
        WriteText(*field, ColorToHex(row.colour->colour()));
        break;
    case RowKind::Line:
    case RowKind::File:
        WriteText(*field, StripLineBreaks(row.field->text()));
        break;
    case RowKind::Font:
        if (row.list->currentIndex() >= 0)
            WriteText(*field, row.list->currentText());
        break;
    case RowKind::ColourList:
        WriteText(*field, ColorToHex(ChosenColour(row.list)));
        break;
    case RowKind::Date:
        AppSettings().advanced.customTimestamp
            = row.date->dateTime() == m_shownTimestamp ? m_storedTimestamp : row.date->dateTime().toSecsSinceEpoch();
        break;
    case RowKind::Language:
        WriteText(*field, QStringLiteral("en"));
        break;
    case RowKind::Family:
    case RowKind::Format:
        if (row.list->currentIndex() >= 0)
            WriteText(*field, row.list->currentData().toString());
        break;
    case RowKind::Depth:
        // The first item (Auto) or no selection stores 0; otherwise the item's depth data is
        // stored.
        WriteNumber(*field, row.list->currentIndex() <= 0 ? 0 : row.list->currentData().toInt());
        break;
    case RowKind::Theme: // with the icon size, by commitPreferences
    case RowKind::Fixed:
        break;
    }
}

void PreferencesWindow::commitPreferences()
{
    Settings& settings = AppSettings();
    const PreferenceRow* themeRow = find("Interface", "UI Theme");
    const PreferenceRow* sizeRow = find("Interface", "UI Size");
    // Theme and size are read from the editors and compared with the settings before any row is
    // committed, because committing the UI Size row overwrites the stored size.
    const QString theme = themeRow->list->currentData().toString();
    // With no size chosen the current size is kept, so it asks for no rebuild.
    const int size = sizeRow->list->currentIndex() >= 0 ? sizeRow->list->currentIndex() : settings.interface.uiSize;
    if (size != settings.interface.uiSize)
        RebuildRequest() = 2;
    // Checked after the size, so a theme change, which asks for the fuller rebuild, wins over a
    // size change.
    if (theme != settings.interface.uiTheme)
        RebuildRequest() = 1;
    // Set here because commitRow skips Theme rows.
    settings.interface.uiTheme = theme;

    for (const auto& row : m_rows)
        commitRow(*row);

    AdjustmentSettings& adjustment = settings.adjustment;
    // On when any of brightness, contrast, gamma or invert is off its neutral value of 0, 0, 1.0
    // or 0; a gamma of 1.5 alone turns it on.
    adjustment.doImageColorCorrection = adjustment.imageBrightness != 0 || adjustment.imageContrast != 0
            || adjustment.imageGamma != 1.0f || adjustment.imageInvert != 0
        ? 1
        : 0;

    SaveWindowSettingsNow();
    ApplyToMainWindow(*m_owner);
    closePreferences();
}

void PreferencesWindow::resetPreferences()
{
    if (!AppRequesters().askYesNo(this, Text(QStringLiteral("Msg"), QStringLiteral("Reset to Defaults")),
            Text(QStringLiteral("Msg"), QStringLiteral("Ask reset to defaults"))))
        return;
    Settings& settings = AppSettings();
    // The editors are never committed here, so edits made on the pages are dropped.
    ResetSettings(settings, false);
    // The editors still show the old theme and size; they are compared with the reset settings to
    // choose a rebuild, with the theme winning over the size as in commitPreferences.
    const QString theme = find("Interface", "UI Theme")->list->currentData().toString();
    const int size = find("Interface", "UI Size")->list->currentIndex();
    if (size != settings.interface.uiSize)
        RebuildRequest() = 2;
    if (theme != settings.interface.uiTheme)
        RebuildRequest() = 1;
    SaveWindowSettingsNow();
    ApplyToMainWindow(*m_owner);
    closePreferences();
}

void PreferencesWindow::reject()
{
    // Escape and closing the window go through the same teardown as Cancel.
    closePreferences();
}

void PreferencesWindow::closePreferences()
{
    // Returns at once on a second call while the dialog is already closing.
    if (m_closed)
        return;
    m_closed = true;
    hide();
    m_owner->activateWindow();
    m_owner->setFocus();
    // Deleted once control returns to the event loop, so the calling slot can still finish.
    deleteLater();
}

void PreferencesWindow::chooseFont()
{
    PreferenceRow* fontRow = find("Watermark", "Font");
    PreferenceRow* sizeRow = find("Watermark", "Font Size");
    // Starts the font requester at the listed font, and at the typed size when it lies from 1 to
    // 999 points.
    QFont start(fontRow->list->currentText());
    const int64_t points = ParseLenientInteger(sizeRow->field->text());
    if (points > 0 && points < 1000)
        start.setPointSize(int(points));
    const std::optional<QFont> chosen = AppRequesters().font(this, start);
    if (!chosen)
        return;
    QString name = chosen->family();
    // Commas are removed because the font list setting separates names by commas.
    name.remove(u',');
    QString& fonts = AppSettings().watermark.fonts;
    QStringList parts;
    for (const QString& part : fonts.split(u','))
        parts.append(part.trimmed());
    // A new family is added both to the list and to the font list setting, even if the dialog is
    // later cancelled.
    if (!parts.contains(name)) {
        fontRow->list->addItem(name);
        fonts += u',' + name;
    }
    // Matched exactly and case-sensitively, unlike the case-blind lookup in fillFontList.
    fontRow->list->setCurrentIndex(fontRow->list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (chosen->pointSize() > 0)
        sizeRow->field->setText(QString::number(chosen->pointSize()));
    // The chosen font's bold and italic set the Font Style item through StyleItem.
    find("Watermark", "Font Style")->list->setCurrentIndex(StyleItem(*chosen));
}

void PreferencesWindow::chooseWatermarkImage()
{
    PreferenceRow* imageRow = find("Watermark", "Image");
    // Starts from the trimmed current path; an empty result leaves the field as it was.
    const QString chosen = AppRequesters().openFile(
        this, DialogText("Select Watermark Image"), imageRow->field->text().trimmed(), WatermarkImageFilters());
    if (!chosen.isEmpty())
        imageRow->field->setText(chosen);
}

PreferencesWindow* OpenPreferencesWindow(const MainWindow& owner)
{
    // Only visible direct children count, so a hidden dialog waiting for deleteLater does not
    // block a new one.
    for (PreferencesWindow* window : owner.findChildren<PreferencesWindow*>(Qt::FindDirectChildrenOnly)) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

void ShowPreferencesWindow(MainWindow& owner, int startPage)
{
    // At most one visible dialog per main window; a second call returns without doing anything.
    if (OpenPreferencesWindow(owner))
        return;
    auto* window = new PreferencesWindow(owner);
    // Filled before it is shown, then centred on the main window, with focus on the page list.
    window->fillPreferences(startPage);
    window->move(owner.geometry().center() - window->rect().center());
    window->show();
    window->activateWindow();
    window->pageList()->setFocus();
}

void ApplyToMainWindow(MainWindow& owner)
{
    int& request = RebuildRequest();
    // 2 reloads icons and the toolbar only; 1 also rebuilds the menu and side bars. The request is
    // cleared afterwards, so a later call does not rebuild again.
    if (request == 2) {
        LoadThemeIcons(false, true);
        owner.buildMainToolbar();
        owner.postResize();
    } else if (request == 1) {
        LoadThemeIcons(true, true);
        owner.buildMainMenu();
        owner.buildMainToolbar();
        owner.buildSideBars();
        owner.postResize();
    }
    request = 0;

    QComboBox* formats = owner.formatBox();
    if (formats) {
        for (int i = 0; i < formats->count(); ++i) {
            // Each format box item carries an index into the registry's output formats; the item
            // whose format has the stored extension is selected, and indices out of range are
            // skipped.
            const qsizetype index = formats->itemData(i).toLongLong();
            const auto& entries = AppRegistry().outputFormats();
            if (index >= 0 && index < qsizetype(entries.size())
                && entries[std::size_t(index)].extension == AppSettings().output.format) {
                formats->setCurrentIndex(i);
                break;
            }
        }
    }
    // The folder box is refilled when its item count differs from the stored number of folders.
    if (owner.folderBox() && owner.folderBox()->count() != AppSettings().advanced.outFoldersNumber)
        owner.fillFolderBox();
}
