#pragma once

#include "gui/preferences_rows.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <vector>

class ColourRow;
class MainWindow;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTreeWidget;

// The controls of one row; those its kind does not use stay null.
struct PreferenceRow
{
    const RowSpec* spec = nullptr;
    QLabel* label = nullptr;
    QComboBox* list = nullptr; // choice, unit list of a number, font, colour list
    QCheckBox* check = nullptr;
    QSlider* slider = nullptr;
    QSpinBox* spin = nullptr;
    QLineEdit* field = nullptr; // number, text, file, colour text
    QPushButton* button = nullptr; // "..." or the colour swatch
    QDateTimeEdit* date = nullptr;
    ColourRow* colour = nullptr;

    QList<QWidget*> widgets() const;
    // The label and its editors together.
    void setEnabled(bool enabled) const;
    void setVisible(bool visible) const;
};

// The preferences window: 600 x 350, the list of the nine pages on the left, the title
// strip, one visible page and Defaults, OK and Cancel. It edits a copy of nothing: OK
// writes every control into AppSettings(), saves the configuration and brings the main
// window in line; Cancel, Escape and the close box leave the settings as they were (but
// for the fonts and colours that "..." added). The window deletes itself when closed.
//
//   +--------------------------------------------------------------+
//   | +-PageList-+ +-PageHeader: PageTitle-----------------------+ |
//   | | General  | +--------------------------------------------+ |
//   | | ...      | page area 450 x 255: rows 30 apart from y = 10 |
//   | | Advanced |   label 160        editor at x = 170           |
//   | +----------+                                               |
//   | [Defaults]                                 [OK]  [Cancel]  |
//   +--------------------------------------------------------------+
class PreferencesWindow : public QDialog
{
public:
    static constexpr int kPageCount = 9;
    static constexpr int kOutputPage = 3;

    explicit PreferencesWindow(MainWindow& owner);
    ~PreferencesWindow() override;

    // Copies every setting into its control and shows `startPage`.
    void fillPreferences(int startPage);

    // Shows page n (0 to 8); any other n changes nothing.
    void showPage(int n);
    int currentPage() const { return m_currentPage; }

    // OK, Defaults (after its question) and every way out.
    void commitPreferences();
    void resetPreferences();
    void closePreferences();

    // The visibility and enable rules, each named after its trigger.
    void showFamilyPage();
    void showFormatPage();
    void applyRawRules();
    void applyRotationRules();
    void applyResizeRules();
    void applyThresholdRules();
    void applyDitherRules();
    void showFramePane();
    void showWatermarkPane();
    void applyTextScaleRule();
    void applyImageScaleRule();
    void applyTimestampRule();

    // The editors behind the "..." buttons.
    void chooseFont();
    void chooseWatermarkImage();

    // The row that edits a setting ("Output", "JPG Quality"); nullptr when none does.
    const PreferenceRow* row(const QString& section, const QString& key) const;
    QTreeWidget* pageList() const { return m_pageList; }
    QLabel* pageTitle() const { return m_pageTitle; }
    QWidget* page(int n) const { return m_pages[std::size_t(n)]; }
    // The sub-page of an input family or output format; nullptr when it has none.
    QWidget* familyPage(const QString& family) const { return m_familyPages.value(family); }
    QWidget* formatPage(const QString& extension) const { return m_formatPages.value(extension); }
    QWidget* solidPane() const { return m_solidPane; }
    QWidget* textPane() const { return m_textPane; }
    QWidget* imagePane() const { return m_imagePane; }
    QPushButton* defaultsButton() const { return m_defaults; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    // Escape, Cancel and the close box.
    void reject() override;

private:
    void buildPages();
    QWidget* makePage(int n, QSize inner);
    QWidget* makePane(QWidget* page, QSize inner);
    PreferenceRow* addRow(QWidget* parent, int index, const RowSpec& spec);
    template <std::size_t N> void addRows(QWidget* parent, int first, const RowSpec (&specs)[N]);
    PreferenceRow* find(std::string_view section, std::string_view key) const;
    void fillRow(PreferenceRow& row);
    void commitRow(const PreferenceRow& row);
    void fillFontList();
    void fillThemeList();
    void fillDepthList(const PreferenceRow& row, const QString& extension);

    MainWindow* m_owner;
    QTreeWidget* m_pageList = nullptr;
    QLabel* m_pageTitle = nullptr;
    std::array<QWidget*, kPageCount> m_pages{};
    std::array<QWidget*, kPageCount> m_pageContents{};
    QHash<QString, QWidget*> m_familyPages;
    QHash<QString, QWidget*> m_formatPages;
    QWidget* m_solidPane = nullptr;
    QWidget* m_textPane = nullptr;
    QWidget* m_imagePane = nullptr;
    QPushButton* m_defaults = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_currentPage = -1;
    std::vector<std::unique_ptr<PreferenceRow>> m_rows;
    QHash<QString, PreferenceRow*> m_rowsBySetting;
    // Rows made while the window is built (the bit-depth rows) keep their specs here.
    std::deque<RowSpec> m_madeSpecs;
    // Custom Timestamp as stored and as the picker first showed it: an untouched picker
    // keeps the stored seconds.
    qint64 m_storedTimestamp = 0;
    QDateTime m_shownTimestamp;
    bool m_closed = false;
};

// ShowPreferencesWindow: builds the window hidden, fills it, shows `startPage` (0 to 8;
// another number shows the first page), centres it on `owner`, window-modal, with the
// keyboard focus on the page list. Does nothing while a preferences window is open.
void ShowPreferencesWindow(MainWindow& owner, int startPage);

// The open preferences window of `owner`; nullptr when none is open.
PreferencesWindow* OpenPreferencesWindow(const MainWindow& owner);

// rebuildRequest: 0 nothing to rebuild, 1 the theme changed, 2 only the icon size.
int& RebuildRequest();

// ApplyToMainWindow: the icons and bars rebuilt as RebuildRequest() asks (then 0), the
// format box on Output/Format, the folder box refilled when its rows differ from Out
// Folders Number.
void ApplyToMainWindow(MainWindow& owner);

// The key of the installed theme at a position of the theme list (themes without a
// display name are not in the list); empty when there is none at that position.
QString ThemeKeyAt(int position);
