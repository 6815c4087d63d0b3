#pragma once

#include "resources/text_table.h"

#include <QString>
#include <array>
#include <span>
#include <vector>

// One group of a LanguageTable: its name in upper case, the index range of its
// entries (last < first when it has none) and, for each character code 0..255,
// the index of the group's first key that starts with it (0 = no such key).
struct LanguageGroup
{
    QString name;
    int first = 1;
    int last = 0;
    std::array<int, 256> firstLetterIndex{};
};

// The texts in looked-up form. groups, keys and texts count from 1 (slot 0 holds
// nothing; group 0 means "no group"). Keys are upper case, and the entries of a
// group occupy one index range sorted by key in UTF-16 code unit order.
struct LanguageTable
{
    std::vector<LanguageGroup> groups;
    std::vector<QString> keys;
    std::vector<QString> texts;
};

// The table of the source rows up to the first "_END_" key (any letter case) or
// the end of the list. Never fails; rows before the first group are unreachable.
LanguageTable BuildLanguageTable(std::span<const TextPair> source);

// The text of key in group, letter case ignored, or "%NO_STRING_ERROR%" when the
// group or the key does not exist. currentGroup is the caller's cache of the group
// found last (0 = none); it is read and updated.
QString LookUpText(const LanguageTable& table, int& currentGroup, const QString& group, const QString& key);

// Makes the built-in English texts the process-wide table; safe to call again while
// other threads look texts up. The table itself is built on the first look-up.
void LoadLanguage();

// The built-in text of group and key, letter case ignored; "%NO_STRING_ERROR%" when
// either is missing or before LoadLanguage. Each thread keeps its own group cache,
// so any number of threads may look texts up at once.
QString Text(const QString& group, const QString& key);
