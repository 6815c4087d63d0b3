#pragma once

#include <string_view>

// The numbers that menu items, toolbar buttons, shortcuts and controls send.
enum Command : int
{
    kSeparator = -1,
    kNew = 0,
    kExit = 3,
    kAddFiles = 5,
    kAddFolder = 6,
    kChooseOutputFolder = 7,
    kFormatOptions = 8,
    kImportList = 9,
    kExportList = 10,
    kCopy = 11,
    kDelete = 12,
    kSelectAll = 13,
    kConvert = 14,
    kPreferences = 17,
    kManual = 18,
    kSendFeedback = 21,
    kVisitHomepage = 22,
    kCheckForUpdates = 23,
    kAbout = 24,
};

// One item of the menu bar. A row with a menu key starts that menu; a separator row
// has the command kSeparator and nothing else. Texts are keys of the group "Menu".
struct MenuRow
{
    std::string_view menuKey; // starts a new menu when not empty
    int command;
    std::string_view key;
    std::string_view shortcut; // as QKeySequence reads it, or empty
    std::string_view icon; // command name of the pictogram
};

// clang-format off
inline constexpr MenuRow kMenuRows[] = {
    // menu          command              item key                  shortcut     icon
    { "File",        kNew,                "New",                    "Ctrl+N",    "New" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kAddFiles,           "Select Input Files",     "",          "InFiles" },
    { "",            kAddFolder,          "Select Input Folder",    "",          "InFolder" },
    { "",            kChooseOutputFolder, "Select Output Folder",   "",          "OutFolder" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kImportList,         "Import Input Files",     "",          "ImportFiles" },
    { "",            kExportList,         "Export Input Files",     "",          "ExportFiles" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kExit,               "Exit",                   "Alt+X",     "Exit" },
    { "Edit",        kCopy,               "Copy",                   "Ctrl+C",    "Copy" },
    { "",            kDelete,             "Delete",                 "Ctrl+Del",  "Delete" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kSelectAll,          "Select All",             "Ctrl+A",    "SelectAll" },
    { "Converter",   kConvert,            "Convert",                "F5",        "Convert" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kPreferences,        "Preferences",            "",          "Preferences" },
    { "Help",        kManual,             "Manual",                 "F1",        "Help" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kSendFeedback,       "Send Feedback",          "",          "Email" },
    { "",            kVisitHomepage,      "Visit Homepage",         "",          "Web" },
    { "",            kCheckForUpdates,    "Check For New Version",  "",          "Updates" },
    { "",            kSeparator,          "",                       "",          "" },
    { "",            kAbout,              "About",                  "",          "About" },
};

// The pop-up menu of the file list: the Edit menu's items.
inline constexpr int kListPopupCommands[] = { kCopy, kDelete, kSeparator, kSelectAll };

// One button of the main toolbar; the tooltip is the item's Menu text.
struct ToolbarRow
{
    int command;
    std::string_view icon;
    std::string_view tooltipKey;
};

inline constexpr ToolbarRow kToolbarRows[] = {
    // command            icon            tooltip key
    { kNew,               "New",          "New" },
    { kSeparator,         "",             "" },
    { kAddFiles,          "InFiles",      "Select Input Files" },
    { kAddFolder,         "InFolder",     "Select Input Folder" },
    { kChooseOutputFolder,"OutFolder",    "Select Output Folder" },
    { kSeparator,         "",             "" },
    { kPreferences,       "Preferences",  "Preferences" },
    { kSeparator,         "",             "" },
    { kConvert,           "Convert",      "Convert" },
    { kSeparator,         "",             "" },
    { kVisitHomepage,     "Web",          "Visit Homepage" },
    { kCheckForUpdates,   "Updates",      "Check For New Version" },
    { kSendFeedback,      "Email",        "Send Feedback" },
};
// clang-format on
