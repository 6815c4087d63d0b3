/*
 * Drives the preferences window through a fixture that starts the main window, runs a command and
 * fetches the window that command opened. The tests then check how rows enable, hide and clamp
 * their widgets, and what OK, Cancel and Defaults write into AppSettings(). SetUp points the
 * config file and the theme list at a fresh temporary folder, so a test has no themes unless it
 * writes zipped ones with writeTheme and lists ThemeFolder() again. Rows are found by section and
 * key, the same pair Setting() uses to read a value back as text, so the round-trip test can
 * compare every row with what was assigned. Answers for the colour, font, file and yes/no
 * requesters are pushed onto the fixture's requesters before a button is pressed.
 */
#include "core/format_registry.h"
#include "gui/command_table.h"
#include "gui/icon_sets.h"
#include "gui/preferences_editors.h"
#include "gui/preferences_window.h"
#include "gui/themes.h"
#include "settings/config_file.h"
#include "tests/gui/theme_zips.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/setting_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <ctime>

namespace {

// Declared ahead so the fixture's type helper can reach a spin box's line edit; the definition
// follows the fixture.
QLineEdit* Edit(QSpinBox* spin);

// Adds a temporary config file and theme folder to WindowTest, plus helpers that open the
// preferences window and work its widgets.
class PreferencesTest : public WindowTest
{
protected:
    // The base SetUp runs first. The config path then lands in the temporary folder, so OK and
    // Defaults save there, and an empty themes folder is listed, so no theme is offered.
    void SetUp() override
    {
        WindowTest::SetUp();
        AppSettings().configPath = temp.file(QStringLiteral("config.ini"));
        ListThemes(temp.makeFolder(QStringLiteral("themes")));
    }
    // Clears the theme list and the menu and toolbar pictures before the base teardown, so a theme
    // or icon size chosen by one test does not reach the next.
    void TearDown() override
    {
        ListThemes(QString());
        ResetMenuPictures();
        ResetToolbarPictures();
        WindowTest::TearDown();
    }

    // Runs the command on the main window and returns the preferences window it opened. The test
    // fails if no window is open.
    PreferencesWindow& open(int command = kPreferences)
    {
        // Some tests call start() themselves, for example after writing themes, so the window is
        // only started when there is none yet.
        if (!window)
            start();
        window->runCommand(command);
        PreferencesWindow* prefs = OpenPreferencesWindow(*window);
        EXPECT_NE(prefs, nullptr);
        return *prefs;
    }
    // Presses a button of the window and lets it close.
    static void press(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // Processing events lets a close caused by the click take effect before the test checks
        // whether the window is still open.
        QCoreApplication::processEvents();
    }
    // Types into a spin box and commits the edit with Enter.
    static void type(QSpinBox* spin, const QString& text)
    {
        // Focus comes first so that the Enter below reaches the spin box. Selecting all and
        // deleting empties the field, so the typed text replaces the old value rather than joining
        // it.
        spin->setFocus();
        Edit(spin)->selectAll();
        QTest::keyClick(Edit(spin), Qt::Key_Backspace);
        QTest::keyClicks(Edit(spin), text);
        // Enter commits the text, and committing is where clamping happens. The clamp test also
        // checks that this key does not close the window.
        QTest::keyClick(spin, Qt::Key_Enter);
    }
    // Looks up a row by the same section and key pair that Setting() reads. A missing row fails
    // the test and names that pair in the message.
    const PreferenceRow& row(PreferencesWindow& prefs, const char* section, const char* key)
    {
        const PreferenceRow* found = prefs.row(QString::fromLatin1(section), QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << section << "/" << key;
        return *found;
    }
    // Writes a zip named after key into ThemeFolder(). It holds a theme.cfg with the given display
    // name and one entry pairing New with new, plus a red 16-pixel new_16.png. ListThemes must run
    // afterwards for the theme to be offered.
    void writeTheme(const QString& key, const QByteArray& name)
    {
        ASSERT_TRUE(WriteZip(ThemeFolder() + key + QStringLiteral(".zip"),
            {{"theme.cfg", ThemeConfig(name, {{"New", "new"}})}, {"new_16.png", PngOf(Qt::red, 16)}}));
    }

    // Holds the config file and the themes folder for one test.
    TempFolder temp;
};

// The text field inside a spin box.
QLineEdit* Edit(QSpinBox* spin)
{
    // Returns null if the spin box has no QLineEdit child.
    return spin->findChild<QLineEdit*>();
}

// Reads a setting back as text through SettingText, using the same section and key lookup that
// AssignSetting writes through. The round-trip test therefore compares text with text.
QString Setting(const char* section, const char* key)
{
    return SettingText(*SettingFieldRef(AppSettings(), section, key));
}

} // namespace

// The Output command opens page 3 and the Preferences command opens page 0. Escape closes the
// window, so the second command opens a new one.
TEST_F(PreferencesTest, CommandsOpenTheirPageModalToTheMainWindow)
{
    PreferencesWindow& output = open(kFormatOptions);
    EXPECT_EQ(output.currentPage(), 3);
    EXPECT_EQ(output.pageTitle()->text(), QStringLiteral("Output"));
    EXPECT_EQ(output.windowTitle(), QStringLiteral("Preferences..."));
    EXPECT_EQ(output.size(), QSize(600, 350));
    EXPECT_EQ(output.windowModality(), Qt::WindowModal);
    EXPECT_EQ(output.parentWidget(), window.get());
    // On opening, focus sits on the page list rather than on a field of the page.
    EXPECT_EQ(output.focusWidget(), output.pageList());
    EXPECT_TRUE(output.page(3)->isVisible());
    EXPECT_EQ(output.pageList()->topLevelItemCount(), 9);
    EXPECT_TRUE(output.pageTitle()->font().bold());
    // Both 9 and -1 lie outside the nine pages, so neither call changes the current page.
    output.showPage(9);
    output.showPage(-1);
    EXPECT_EQ(output.currentPage(), 3);
    QTest::keyClick(&output, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Once Escape has closed the window, the main window reports none open.
    EXPECT_EQ(OpenPreferencesWindow(*window), nullptr);

    PreferencesWindow& general = open(kPreferences);
    EXPECT_EQ(general.currentPage(), 0);
    EXPECT_EQ(general.pageTitle()->text(), QStringLiteral("General"));
    EXPECT_FALSE(general.page(3)->isVisible());
    // Switching pages hides the old page and retitles the window with the new one.
    general.showPage(4);
    EXPECT_EQ(general.pageTitle()->text(), QStringLiteral("Transform"));
    EXPECT_TRUE(general.page(4)->isVisible());
    EXPECT_FALSE(general.page(0)->isVisible());
    press(general.cancelButton());
}

// Sets each trigger widget to a value and checks which dependent rows become enabled or visible.
TEST_F(PreferencesTest, RulesFollowTheirTriggers)
{
    PreferencesWindow& prefs = open();
    const PreferenceRow& loadAs = row(prefs, "Input", "RAW Load As");
    const char* sized[] = {"RAW Header Size", "RAW Image Width", "RAW Image Height"};
    struct RawCase
    {
        int item;
        bool sizedRows;
        bool tone;
    };
    // For RAW Load As, only item 1 enables the three size rows and only item 5 enables tone
    // mapping. Items 3 and 0 enable neither.
    for (const RawCase c : {RawCase{3, false, false}, {1, true, false}, {5, false, true}, {0, false, false}}) {
        SCOPED_TRACE(c.item);
        loadAs.list->setCurrentIndex(c.item);
        for (const char* key : sized)
            EXPECT_EQ(row(prefs, "Input", key).field->isEnabled(), c.sizedRows) << key;
        EXPECT_EQ(row(prefs, "Input", "RAW Tone Mapping").list->isEnabled(), c.tone);
    }

    // Checking rotation enables its slider. Unchecking it disables the back colour button as well,
    // while the width field stays disabled and flip vertical stays enabled.
    row(prefs, "Transform", "Do Image Rotation").check->setChecked(true);
    EXPECT_TRUE(row(prefs, "Transform", "Image Rotation").slider->isEnabled());
    row(prefs, "Transform", "Do Image Rotation").check->setChecked(false);
    EXPECT_FALSE(row(prefs, "Transform", "Image Rotation Back Color").button->isEnabled());
    EXPECT_FALSE(row(prefs, "Transform", "Image Width").field->isEnabled());
    EXPECT_TRUE(row(prefs, "Transform", "Do Image Flip Vertical").check->isEnabled());
    // File Timestamp item 2 enables the custom date.
    row(prefs, "Advanced", "File Timestamp").list->setCurrentIndex(2);
    EXPECT_TRUE(row(prefs, "Advanced", "Custom Timestamp").date->isEnabled());

    const PreferenceRow& type = row(prefs, "Watermark", "Do Watermark");
    const QWidget* page = prefs.page(7);
    // Do Watermark item 1 shows only the text pane, item 2 only the image pane and item 0 neither.
    // isVisibleTo measures against the page, so the window itself need not be shown.
    for (const int item : {1, 2, 0}) {
        SCOPED_TRACE(item);
        type.list->setCurrentIndex(item);
        EXPECT_EQ(prefs.textPane()->isVisibleTo(page), item == 1);
        EXPECT_EQ(prefs.imagePane()->isVisibleTo(page), item == 2);
    }
    // Do Frame item 0 hides the solid colour pane.
    row(prefs, "Frame", "Do Frame").list->setCurrentIndex(0);
    EXPECT_FALSE(prefs.solidPane()->isVisibleTo(prefs.page(6)));
    EXPECT_FALSE(row(prefs, "Watermark", "Text Scale").slider->isVisibleTo(prefs.textPane()));

    // The format list keeps extensions as item data, so findData selects webp, and only the webp
    // option page becomes visible.
    row(prefs, "Output", "Format").list->setCurrentIndex(row(prefs, "Output", "Format").list->findData("webp"));
    EXPECT_TRUE(prefs.formatPage(QStringLiteral("webp"))->isVisibleTo(prefs.page(3)));
    EXPECT_FALSE(prefs.formatPage(QStringLiteral("jpg"))->isVisibleTo(prefs.page(3)));
    press(prefs.cancelButton());
}

// Do Image Color Correction is recomputed at OK rather than taken from a widget. It becomes 1 when
// any of brightness, contrast, gamma or invert is off its neutral value (0, 0, 1.00, unchecked),
// and 0 otherwise.
TEST_F(PreferencesTest, ColourCorrectionFollowsTheFourValues)
{
    struct Case
    {
        int brightness;
        int contrast;
        const char* gamma;
        bool invert;
        int expected;
    };
    const Case cases[] = {{0, 0, "1.00", false, 0}, {0, 0, "1.01", false, 1}, {5, 0, "1", false, 1},
        {0, -1, "1", false, 1}, {0, 0, "1", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        // The stored flag starts opposite to the expected one, so each case proves that OK wrote
        // it rather than kept it.
        AppSettings().adjustment.doImageColorCorrection = 1 - c.expected;
        PreferencesWindow& prefs = open();
        row(prefs, "Adjustment", "Image Brightness").spin->setValue(c.brightness);
        row(prefs, "Adjustment", "Image Contrast").spin->setValue(c.contrast);
        // The gamma text goes straight into the line edit without Enter, so OK has to read
        // uncommitted text. 1.00 and 1 both count as neutral, while 1.01 does not.
        Edit(row(prefs, "Adjustment", "Image Gamma").spin)->setText(QString::fromLatin1(c.gamma));
        row(prefs, "Adjustment", "Image Invert").check->setChecked(c.invert);
        press(prefs.okButton());
        EXPECT_EQ(AppSettings().adjustment.doImageColorCorrection, c.expected);
    }
}

// Values typed and committed with Enter are clamped to each spin box's range, and the paired
// slider follows the clamped value.
TEST_F(PreferencesTest, TypedNumbersAreClampedWhenCommitted)
{
    PreferencesWindow& prefs = open();
    // The window is shown so that focus and key events can reach its spin boxes.
    prefs.show();
    struct Case
    {
        const char* section;
        const char* key;
        const char* typed;
        int value;
        const char* shown;
        int slider;
    };
    // Gamma spins count hundredths. 2.345 rounds up on its third decimal to 235 and shows 2.35,
    // and 1.005 gives 101. An empty gamma falls to its lowest value 1, shown as 0.01. An empty
    // contrast becomes 0, and a zero opacity rises to 1.
    const Case cases[] = {
        {"Output", "JPG Quality", "250", 100, "100", 100},
        {"Adjustment", "Image Brightness", "-120", -100, "-100", 0},
        {"Adjustment", "Image Contrast", "", 0, "0", 100},
        {"Adjustment", "Image Gamma", "2.345", 235, "2.35", 235},
        {"Adjustment", "Image Gamma", "1.005", 101, "1.01", 101},
        {"Adjustment", "Image Gamma", "", 1, "0.01", 1},
        {"Frame", "Solid Opacity", "0", 1, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        const PreferenceRow& r = row(prefs, c.section, c.key);
        type(r.spin, QString::fromLatin1(c.typed));
        EXPECT_EQ(r.spin->value(), c.value);
        EXPECT_EQ(r.spin->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(r.slider->value(), c.slider);
    }
    EXPECT_TRUE(OpenPreferencesWindow(*window)); // Enter closed nothing

    // Digit fields: leading zeros go, an empty field is 0, at most nine digits are taken.
    row(prefs, "Transform", "Do Image Resize").check->setChecked(true);
    // Item 1 enables the RAW header field, as the rules test showed, just as the resize check
    // enables width and height.
    row(prefs, "Input", "RAW Load As").list->setCurrentIndex(1);
    QLineEdit* width = row(prefs, "Transform", "Image Width").field;
    width->clear();
    // Typed as 00120, the width is stored as 120 at OK.
    QTest::keyClicks(width, QStringLiteral("00120"));
    QLineEdit* height = row(prefs, "Transform", "Image Height").field;
    // Height is left empty, so 0 is stored.
    height->clear();
    QLineEdit* header = row(prefs, "Input", "RAW Header Size").field;
    header->clear();
    // Eleven nines are cut to nine while typing.
    QTest::keyClicks(header, QStringLiteral("99999999999"));
    EXPECT_EQ(header->text(), QStringLiteral("999999999"));
    // A text typed but not committed is read at OK.
    Edit(row(prefs, "Output", "WEBP Quality").spin)->setText(QStringLiteral("0"));
    press(prefs.okButton());
    EXPECT_EQ(AppSettings().transform.imageWidth, 120);
    EXPECT_EQ(AppSettings().transform.imageHeight, 0);
    EXPECT_EQ(AppSettings().input.rawHeaderSize, 999999999);
    EXPECT_EQ(AppSettings().output.jpgQuality, 100);
    // The WEBP text 0 was never committed with Enter, yet at OK it is read and clamped to 1.
    EXPECT_EQ(AppSettings().output.webpQuality, 1);
    EXPECT_EQ(AppSettings().adjustment.imageBrightness, -100);
    // Gamma hundredths of 1 are stored as 0.01.
    EXPECT_FLOAT_EQ(AppSettings().adjustment.imageGamma, 0.01f);
}

// HundredthsFromText reads the whole and fraction digits and rounds on the third decimal alone.
// 1.0049 gives 100 because its third decimal is 4, while 1.005 gives 101 and 0.999 carries up to
// 100. A leading space, a missing whole part and a minus sign are accepted, and empty text gives
// 0.
TEST(GammaText, IsReadDigitByDigit)
{
    struct Case
    {
        const char* text;
        int64_t hundredths;
    };
    const Case cases[] = {{"2.345", 235}, {"1.005", 101}, {"1.0049", 100}, {" 3", 300}, {"0.999", 100},
        {"-0.5", -50}, {".5", 50}, {"", 0}, {"9.99", 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HundredthsFromText(QString::fromLatin1(c.text)), c.hundredths);
    }
    // GammaHundredths keeps float gammas between 1 and 999 hundredths and treats NaN and infinity
    // as 1.00. So 50.0 is clamped to 999 and 0.0 rises to 1.
    EXPECT_EQ(GammaHundredths(std::nanf("")), 100);
    EXPECT_EQ(GammaHundredths(INFINITY), 100);
    EXPECT_EQ(GammaHundredths(2.345f), 235);
    EXPECT_EQ(GammaHundredths(50.0f), 999);
    EXPECT_EQ(GammaHundredths(0.0f), 1);
}

// A known colour gets its name; any other gets Color # followed by the hex in upper case. Swatch
// builds a 24-bit image of the given size in the given colour, as sampled at (5,5).
TEST(ColourNames, NamedAndNumbered)
{
    // Colour names are language texts, so the application and language must be loaded first.
    EnsureApplication();
    LoadLanguage();
    EXPECT_EQ(ColorName(QStringLiteral("ff8000")), QStringLiteral("Orange"));
    EXPECT_EQ(ColorName(QStringLiteral("123456")), QStringLiteral("Color #123456"));
    EXPECT_EQ(ColorName(QStringLiteral("abcdef")), QStringLiteral("Color #ABCDEF"));
    const QImage swatch = Swatch(0x12AB34, 34, 12);
    EXPECT_EQ(swatch.size(), QSize(34, 12));
    EXPECT_EQ(swatch.depth(), 24);
    EXPECT_EQ(swatch.pixelColor(5, 5), QColor(0x12, 0xAB, 0x34));
}

// A stored timestamp is shown as the UTC date and time even with TZ set to a zone ahead of UTC,
// and OK writes it back unchanged.
TEST_F(PreferencesTest, CustomTimestampIsShownAsStoredWithoutAZoneShift)
{
    // The old TZ is saved and restored at the end. tzset makes the C library see each change.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    struct Case
    {
        int64_t stored;
        const char* shown;
    };
    // 86400 seconds, one day after the epoch, shows 1970/01/02 00:00 rather than 01:00 as Berlin
    // time would. The case ending in +59 shows only minutes, yet OK stores the same value, so
    // unseen seconds are kept.
    const Case cases[] = {{86400, "1970/01/02 00:00"}, {int64_t(4102444800) + 59, "2100/01/01 00:00"},
        {253402300799, "9999/12/31 23:59"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        AppSettings().advanced.customTimestamp = c.stored;
        PreferencesWindow& prefs = open();
        EXPECT_EQ(row(prefs, "Advanced", "Custom Timestamp").date->text(), QString::fromLatin1(c.shown));
        press(prefs.okButton());
        EXPECT_EQ(AppSettings().advanced.customTimestamp, c.stored);
    }
    // A date picked is stored as the local date and time it shows.
    PreferencesWindow& prefs = open();
    // The picked instant is given in UTC and must be stored as exactly that instant.
    row(prefs, "Advanced", "Custom Timestamp")
        .date->setDateTime(QDateTime(QDate(2040, 6, 1), QTime(12, 30), Qt::UTC));
    press(prefs.okButton());
    EXPECT_EQ(AppSettings().advanced.customTimestamp, QDateTime(QDate(2040, 6, 1), QTime(12, 30), Qt::UTC).toSecsSinceEpoch());
    // A TZ that was unset before the test is unset again rather than set to empty.
    oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
    tzset();
}

// Colours and fonts added through requesters enter the lists in AppSettings() at once and survive
// Cancel. The selected font and colour are written only by OK.
TEST_F(PreferencesTest, ColoursAndFontsAddedThroughTheirButtonsStayOnCancel)
{
    const QString colours = AppSettings().watermark.fontColors;
    PreferencesWindow& prefs = open();
    const PreferenceRow& fontColour = row(prefs, "Watermark", "Font Color");
    EXPECT_EQ(fontColour.list->currentText(), QStringLiteral("White"));
    // Each push queues one answer for the next requester call. With nothing queued, the requester
    // counts as cancelled.
    requesters->colours.push_back(QColor(0x12, 0x34, 0x56));
    press(fontColour.button);
    EXPECT_EQ(fontColour.list->currentText(), QStringLiteral("Color #123456"));
    // The new colour is appended to the comma-separated list straight away, before either OK or
    // Cancel.
    EXPECT_EQ(AppSettings().watermark.fontColors, colours + QStringLiteral(",123456"));
    // A colour already listed is only chosen.
    requesters->colours.push_back(QColor(0xFF, 0x80, 0x00));
    press(fontColour.button);
    EXPECT_EQ(fontColour.list->currentText(), QStringLiteral("Orange"));
    EXPECT_EQ(AppSettings().watermark.fontColors, colours + QStringLiteral(",123456"));
    // Cancel of the requester changes nothing.
    press(fontColour.button);
    EXPECT_EQ(fontColour.list->currentText(), QStringLiteral("Orange"));

    // A family name containing a comma is listed with the comma removed, so Foo, Bar becomes Foo
    // Bar and does not split the comma-separated font list.
    QFont chosen(QStringLiteral("Foo, Bar"));
    chosen.setFamilies({QStringLiteral("Foo, Bar")});
    chosen.setPointSize(21);
    chosen.setBold(true);
    chosen.setItalic(true);
    requesters->fonts.push_back(chosen);
    press(row(prefs, "Watermark", "Font").button);
    EXPECT_EQ(row(prefs, "Watermark", "Font").list->currentText(), QStringLiteral("Foo Bar"));
    EXPECT_EQ(row(prefs, "Watermark", "Font Size").field->text(), QStringLiteral("21"));
    // Bold plus italic selects Font Style item 3.
    EXPECT_EQ(row(prefs, "Watermark", "Font Style").list->currentIndex(), 3);
    EXPECT_EQ(AppSettings().watermark.fonts, QStringLiteral("Arial,Tahoma,Verdana,Foo Bar"));

    // Cancel leaves the font colour White and the font Arial, yet the added list entries stay.
    press(prefs.cancelButton());
    EXPECT_EQ(AppSettings().watermark.fontColor, QStringLiteral("FFFFFF"));
    EXPECT_EQ(AppSettings().watermark.font, QStringLiteral("Arial"));
    EXPECT_EQ(AppSettings().watermark.fontColors, colours + QStringLiteral(",123456"));

    // OK stores the choices.
    PreferencesWindow& again = open();
    // The font list now holds the three stock fonts plus Foo Bar.
    EXPECT_EQ(row(again, "Watermark", "Font").list->count(), 4);
    // The colour added earlier is the last item of the colour list.
    row(again, "Watermark", "Font Color").list->setCurrentIndex(row(again, "Watermark", "Font Color").list->count() - 1);
    row(again, "Watermark", "Font").list->setCurrentIndex(3);
    press(again.okButton());
    EXPECT_EQ(AppSettings().watermark.fontColor, QStringLiteral("123456"));
    EXPECT_EQ(AppSettings().watermark.font, QStringLiteral("Foo Bar"));
}

// The file requester gets its title and five filters. The first lists every supported extension as
// a case-insensitive pattern such as *.[pP][nN][gG], and the last is All Files. The chosen path
// fills the field, and a cancelled requester leaves it as it was.
TEST_F(PreferencesTest, WatermarkImageRequesterStartsAtTheFieldWithItsFilters)
{
    PreferencesWindow& prefs = open();
    requesters->files.push_back({QStringLiteral("/pictures/logo.PNG")});
    press(row(prefs, "Watermark", "Image").button);
    ASSERT_FALSE(requesters->asked.empty());
    const Asked& asked = requesters->asked.back();
    EXPECT_EQ(asked.title, QStringLiteral("Select Watermark Image"));
    ASSERT_EQ(asked.filters.size(), 5);
    EXPECT_TRUE(asked.filters.first().startsWith(QStringLiteral("All Supported Files (*.[pP][nN][gG] ")));
    EXPECT_EQ(asked.filters.last(), QStringLiteral("All Files (*)"));
    EXPECT_EQ(row(prefs, "Watermark", "Image").field->text(), QStringLiteral("/pictures/logo.PNG"));
    press(row(prefs, "Watermark", "Image").button); // cancelled: the field stays
    EXPECT_EQ(row(prefs, "Watermark", "Image").field->text(), QStringLiteral("/pictures/logo.PNG"));
    press(prefs.cancelButton());
}

// Defaults asks first. No keeps the window open with its edits and leaves the stored settings
// alone. Yes closes the window, resets the settings and saves them.
TEST_F(PreferencesTest, DefaultsAskFirst)
{
    // A stored 50 and an edited 60 make each outcome distinguishable from the default 95.
    AppSettings().output.jpgQuality = 50;
    PreferencesWindow& prefs = open();
    row(prefs, "Output", "JPG Quality").spin->setValue(60);
    requesters->yesNo.push_back(false);
    press(prefs.defaultsButton());
    ASSERT_EQ(requesters->asked.size(), 1u);
    EXPECT_EQ(requesters->asked[0].title, QStringLiteral("Reset to Defaults"));
    EXPECT_EQ(requesters->asked[0].text,
        QStringLiteral("Are you sure you want to reset all your settings to the default values?"));
    EXPECT_EQ(OpenPreferencesWindow(*window), &prefs);
    EXPECT_EQ(row(prefs, "Output", "JPG Quality").spin->value(), 60);
    EXPECT_EQ(AppSettings().output.jpgQuality, 50);

    requesters->yesNo.push_back(true);
    press(prefs.defaultsButton());
    EXPECT_EQ(OpenPreferencesWindow(*window), nullptr);
    EXPECT_EQ(AppSettings().output.jpgQuality, 95);
    // A fresh Settings loaded from the same path proves the defaults reached the file, not just
    // memory.
    Settings saved;
    saved.configPath = AppSettings().configPath;
    ASSERT_TRUE(LoadConfig(saved).loaded);
    EXPECT_EQ(saved.output.jpgQuality, 95);
}

// A new UI size replaces only the main toolbar. A new theme replaces the toolbar, the format
// options bar and the New command's action. OK with nothing changed replaces none of them.
TEST_F(PreferencesTest, IconSizeRebuildsTheToolbarAndAThemeEverything)
{
    writeTheme(QStringLiteral("a"), "Ay");
    writeTheme(QStringLiteral("b"), "Bee");
    ListThemes(ThemeFolder());
    AppSettings().interface.uiTheme = QStringLiteral("a");
    start();
    struct Bars
    {
        QToolBar* toolbar;
        QToolBar* side;
        QAction* menu;
    };
    // Captures the current pointers; comparing them before and after tells whether each object was
    // rebuilt.
    const auto bars = [this] {
        return Bars{window->mainToolbar(), window->formatOptionsBar(), window->commandAction(kNew)};
    };

    Bars before = bars();
    PreferencesWindow& size = open();
    // UI Size item 4 gives 64-pixel toolbar icons.
    row(size, "Interface", "UI Size").list->setCurrentIndex(4);
    press(size.okButton());
    Bars after = bars();
    EXPECT_NE(after.toolbar, before.toolbar);
    EXPECT_EQ(after.toolbar->iconSize(), QSize(64, 64));
    EXPECT_EQ(after.side, before.side);
    EXPECT_EQ(after.menu, before.menu);

    before = after;
    PreferencesWindow& theme = open();
    const PreferenceRow& themes = row(theme, "Interface", "UI Theme");
    EXPECT_EQ(themes.list->currentText(), QStringLiteral("Ay"));
    themes.list->setCurrentIndex(1);
    press(theme.okButton());
    after = bars();
    EXPECT_EQ(AppSettings().interface.uiTheme, QStringLiteral("b"));
    EXPECT_NE(after.toolbar, before.toolbar);
    EXPECT_NE(after.side, before.side);
    EXPECT_NE(after.menu, before.menu);
    EXPECT_EQ(RebuildRequest(), 0);

    // Nothing changed: nothing rebuilt.
    before = after;
    press(open().okButton());
    after = bars();
    EXPECT_EQ(after.toolbar, before.toolbar);
    EXPECT_EQ(after.menu, before.menu);
}

// A theme with an empty name is left out of the list. ThemeKeyAt maps the remaining items to their
// own keys, so item 1 is c rather than b.
TEST_F(PreferencesTest, ThemeListKeepsItsKeysWhenAThemeHasNoName)
{
    writeTheme(QStringLiteral("a"), "");
    writeTheme(QStringLiteral("b"), "Bee");
    writeTheme(QStringLiteral("c"), "Sea");
    ListThemes(ThemeFolder());
    AppSettings().interface.uiTheme = QStringLiteral("b");
    PreferencesWindow& prefs = open();
    const PreferenceRow& themes = row(prefs, "Interface", "UI Theme");
    ASSERT_EQ(themes.list->count(), 2);
    EXPECT_EQ(themes.list->itemText(1), QStringLiteral("Sea"));
    EXPECT_EQ(ThemeKeyAt(1), QStringLiteral("c"));
    themes.list->setCurrentIndex(1);
    press(prefs.okButton());
    EXPECT_EQ(AppSettings().interface.uiTheme, QStringLiteral("c"));
}

// With no themes, the list holds a single None item whose key is empty.
TEST_F(PreferencesTest, WithoutThemesTheListOffersNone)
{
    PreferencesWindow& prefs = open();
    const PreferenceRow& themes = row(prefs, "Interface", "UI Theme");
    ASSERT_EQ(themes.list->count(), 1);
    EXPECT_EQ(themes.list->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(ThemeKeyAt(0), QString());
    press(prefs.cancelButton());
}

// Every row: OK, save, a new start that loads the file, the window again, OK: the same
// values, but for what the window never writes or always cleans.
TEST_F(PreferencesTest, EveryRowSurvivesOkSaveAndARestart)
{
    writeTheme(QStringLiteral("blue"), "Blue");
    ListThemes(ThemeFolder());
    // expected is set only where the stored value changes on the way round. Language de comes back
    // as en, and control characters leave the text, image path and mask. Colours are upper-cased
    // and the other Input load options return to 0. Color correction comes back 1 because
    // brightness -20 is off neutral.
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
        const char* expected = nullptr; // when it differs from value
    };
    // clang-format off
    const Case cases[] = {
        {"General", "Language", "de", "en"},
        {"General", "Update Range", "4"}, {"General", "Save Window Position", "0"},
        {"Interface", "UI Theme", "blue"}, {"Interface", "UI Size", "3"},
        {"Input", "Format", "raw"}, {"Input", "RAW Load As", "4"}, {"Input", "RAW Header Size", "16"},
        {"Input", "RAW Image Width", "640"}, {"Input", "RAW Image Height", "480"}, {"Input", "RAW Tone Mapping", "3"},
        {"Input", "DDS Load As", "2", "0"}, {"Input", "GIF Frame Loading", "1", "0"},
        {"Input", "ICO Frame Loading", "2", "0"}, {"Input", "TIFF Frame Loading", "3", "0"},
        {"Input", "PSD Color Mode", "1", "0"},
        {"Output", "Format", "png"}, {"Output", "BMP Compression", "1"}, {"Output", "BMP Color Table", "1"},
        {"Output", "EXR Compression", "3"}, {"Output", "JPG Quality", "77"}, {"Output", "JPG Chroma", "2"},
        {"Output", "JPG Save As", "3"}, {"Output", "PNG Compression", "2"}, {"Output", "PNG Interlaced", "1"},
        {"Output", "TGA Compression", "1"}, {"Output", "TIFF Compression", "6"}, {"Output", "TIFF Color Mode", "1"},
        {"Output", "WEBP Quality", "55"},
        {"Transform", "Do Image Rotation", "1"}, {"Transform", "Image Rotation Type", "1"},
        {"Transform", "Image Rotation", "90"}, {"Transform", "Image Rotation Back Color", "12ab34", "12AB34"},
        {"Transform", "Do Image Resize", "1"}, {"Transform", "Image Width", "50"}, {"Transform", "Image Width Unit", "1"},
        {"Transform", "Image Height", "60"}, {"Transform", "Image Height Unit", "1"},
        {"Transform", "Keep Aspect Ratio", "0"}, {"Transform", "Image Resize Type", "1"},
        {"Transform", "Image Resize Algorithm", "5"}, {"Transform", "Do Image Flip Horizontal", "1"},
        {"Transform", "Do Image Flip Vertical", "1"},
        {"Adjustment", "Image Brightness", "-20"}, {"Adjustment", "Image Contrast", "30"},
        {"Adjustment", "Image Gamma", "1.5"}, {"Adjustment", "Image Invert", "1"},
        {"Adjustment", "Do Image Color Correction", "0", "1"},
        {"Adjustment", "Do Image Greyscale", "1"}, {"Adjustment", "Do Image Threshold", "1"},
        {"Adjustment", "Image Threshold", "200"}, {"Adjustment", "Do Image Dither", "1"},
        {"Adjustment", "Image Dither Algorithm", "6"},
        {"Frame", "Do Frame", "1"}, {"Frame", "Solid Left", "1"}, {"Frame", "Solid Right", "2"},
        {"Frame", "Solid Top", "3"}, {"Frame", "Solid Bottom", "4"}, {"Frame", "Solid Left Color", "FF0000"},
        {"Frame", "Solid Right Color", "00FF00"}, {"Frame", "Solid Top Color", "0000FF"},
        {"Frame", "Solid Bottom Color", "ABCDEF"}, {"Frame", "Solid Opacity", "100"},
        {"Watermark", "Do Watermark", "2"}, {"Watermark", "Text", "A\tB\r\nC", "ABC"},
        {"Watermark", "Font", "Tahoma"}, {"Watermark", "Font Size", "20"}, {"Watermark", "Font Leading", "3"},
        {"Watermark", "Font Color", "FF8000"}, {"Watermark", "Font Style", "3"}, {"Watermark", "Font Effect", "2"},
        {"Watermark", "Text Antialiasing", "1"}, {"Watermark", "Text Alignment", "2"},
        {"Watermark", "Text Padding", "5"}, {"Watermark", "Text Opacity", "128"},
        {"Watermark", "Back Color", "0000FF"}, {"Watermark", "Back Opacity", "64"},
        {"Watermark", "Text Boundary", "1"}, {"Watermark", "Text Position", "4"},
        {"Watermark", "Text X Offset", "7"}, {"Watermark", "Text Y Offset", "8"},
        {"Watermark", "Text Rotation", "45"}, {"Watermark", "Text Size", "0"}, {"Watermark", "Text Scale", "150"},
        {"Watermark", "Image", "/tmp/m\nark.png", "/tmp/mark.png"}, {"Watermark", "Image Greyscale", "1"},
        {"Watermark", "Image Opacity", "99"}, {"Watermark", "Image Boundary", "1"},
        {"Watermark", "Image Position", "2"}, {"Watermark", "Image X Offset", "11"},
        {"Watermark", "Image Y Offset", "12"}, {"Watermark", "Image Rotation", "270"},
        {"Watermark", "Image Size", "0"}, {"Watermark", "Image Scale", "33"},
        {"Advanced", "Filename Mask", "%filename%\t_x.%ext%", "%filename%_x.%ext%"},
        {"Advanced", "File Timestamp", "2"}, {"Advanced", "Custom Timestamp", "1234567890"},
        {"Advanced", "Out Folders History", "0"}, {"Advanced", "Out Folders Number", "12"},
        {"Advanced", "Keep Subfolders", "0"},
    };
    // clang-format on
    for (const Case& c : cases)
        AssignSetting(*SettingFieldRef(AppSettings(), c.section, c.key), QString::fromUtf8(c.value));
    // Each format's last depth.
    std::vector<std::pair<QString, int>> depths;
    // Each output format's BPP key gets the last entry of its depth list, so every extension's key
    // is checked. A format without depths fails the test.
    for (const QString& extension : OutputExtensions()) {
        const std::vector<int> list = BppListOf(extension);
        ASSERT_FALSE(list.empty()) << extension.toStdString();
        depths.push_back({extension.toUpper() + QStringLiteral(" BPP"), list.back()});
        AssignSetting(*SettingFieldRef(AppSettings(), "Output", depths.back().first.toStdString()),
            QString::number(list.back()));
    }

    // OK saves. The main window is then dropped and the settings reset, keeping only the config
    // path, and loaded back from the file. The window then opens again and OK is pressed once
    // more.
    press(open().okButton());
    window.reset();
    const QString path = AppSettings().configPath;
    ResetSettings(AppSettings(), false);
    AppSettings().configPath = path;
    ASSERT_TRUE(LoadConfig(AppSettings()).loaded);
    press(open().okButton());

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Setting(c.section, c.key), QString::fromUtf8(c.expected ? c.expected : c.value));
    }
    for (const auto& [key, depth] : depths)
        EXPECT_EQ(Setting("Output", key.toStdString().c_str()), QString::number(depth)) << key.toStdString();
}

// Values outside every list and range still open the window. At OK, each row the window maps to a
// list item, colour or range is replaced by something it can show, while the other fields keep
// their out-of-range values.
TEST_F(PreferencesTest, SettingsOutsideEveryRangeOpenAndOkWritesWhatTheWindowCanShow)
{
    Settings& s = AppSettings();
    s.output.jpgBpp = 13;
    s.watermark.fontColor = QStringLiteral("12345");
    s.watermark.backColor = QStringLiteral("1234567");
    s.watermark.backColors = QStringLiteral("FF0000,000000");
    s.transform.imageRotationBackColor = QStringLiteral("ABCDE");
    s.watermark.font = QStringLiteral("NoSuchFontAnywhere");
    s.interface.uiTheme = QStringLiteral("missing");
    s.general.updateRange = 99;
    s.interface.uiSize = -1;
    s.output.jpgChroma = 99;
    s.watermark.fontStyle = -1;
    s.adjustment.imageGamma = std::nanf("");
    s.output.jpgQuality = 1000;
    s.advanced.outFoldersNumber = -5;
    s.advanced.customTimestamp = -86400;

    PreferencesWindow& prefs = open();
    // A value that is not in a list leaves that list with no current item, -1.
    EXPECT_EQ(row(prefs, "Output", "JPG BPP").list->currentIndex(), -1);
    EXPECT_EQ(row(prefs, "General", "Update Range").list->currentIndex(), -1);
    EXPECT_EQ(row(prefs, "Adjustment", "Image Gamma").spin->text(), QStringLiteral("1.00"));
    EXPECT_EQ(row(prefs, "Watermark", "Back Color").list->currentText(), QStringLiteral("Red"));
    press(prefs.okButton());

    // BPP with no current item is written as 0. Update Range, UI Size, JPG Chroma and Font Style
    // keep their stored values instead.
    EXPECT_EQ(s.output.jpgBpp, 0);
    // A five-digit font or rotation colour becomes 000000, while the seven-digit back colour falls
    // to the first entry of its colour list.
    EXPECT_EQ(s.watermark.fontColor, QStringLiteral("000000"));
    EXPECT_EQ(s.watermark.backColor, QStringLiteral("FF0000")); // the first colour
    EXPECT_EQ(s.transform.imageRotationBackColor, QStringLiteral("000000"));
    EXPECT_EQ(s.watermark.font, QStringLiteral("Arial"));
    EXPECT_EQ(s.interface.uiTheme, QString());
    EXPECT_EQ(s.general.updateRange, 99);
    EXPECT_EQ(s.interface.uiSize, -1);
    EXPECT_EQ(s.output.jpgChroma, 99);
    EXPECT_EQ(s.watermark.fontStyle, -1);
    // A NaN gamma, shown as 1.00, is written back as 1. Quality and folder count are clamped into
    // their ranges.
    EXPECT_EQ(s.adjustment.imageGamma, 1.0f);
    EXPECT_EQ(s.output.jpgQuality, 100);
    EXPECT_EQ(s.advanced.outFoldersNumber, 1);
    EXPECT_EQ(s.advanced.customTimestamp, -86400); // untouched: kept
}
