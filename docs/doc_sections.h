#pragma once

#include <QString>

// The generated parts of the manual page, the bash completion and the desktop files,
// put into their templates in place of "@@NAME@@" placeholders.

// The manual page: @@VERSION@@, @@TITLE@@, @@HOMEPAGE@@, @@SUPPORT@@, @@OUTPUT_FORMATS@@,
// @@INPUT_EXTENSIONS@@, @@SETTING_OPTIONS@@ (every setting option, section by section, with
// its value, range, value words and default in the console) and @@MASK_TOKENS@@.
QString FillManualPage(QString text);

// The bash completion: @@LONG_OPTIONS@@ (every long option, "=" after those that take a
// value), @@VALUE_WORD_CASES@@ (a case branch of each option with value words) and
// @@OUTPUT_FORMATS@@.
QString FillCompletion(QString text);

// The vendor's names only: @@VERSION@@, @@TITLE@@, @@HOMEPAGE@@, @@SUPPORT@@, @@COMPANY@@.
QString FillVendorNames(QString text);
