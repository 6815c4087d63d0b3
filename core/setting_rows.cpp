/*
 * Run-time lookups over kSettingRows, each a linear scan in row order. Section and key compare
 * without regard to ASCII case through SameName, while owners compare exactly.
 */
#include "core/setting_rows.h"

#include "core/same_name.h"

std::span<const SettingRow> SettingRows()
{
    return kSettingRows;
}

// Returns the first row in table order whose section and key both match. "output"/"jpg quality"
// finds the row of "Output"/"JPG Quality".
const SettingRow* FindSettingRow(std::string_view section, std::string_view key)
{
    for (const SettingRow& row : kSettingRows) {
        if (SameName(row.section, section) && SameName(row.key, key))
            return &row;
    }
    return nullptr;
}

// Reuses the case-insensitive lookup, then calls the row's field accessor on `settings`. The
// returned pointer is only as valid as `settings`.
std::optional<SettingRef> SettingFieldRef(Settings& settings, std::string_view section, std::string_view key)
{
    const SettingRow* row = FindSettingRow(section, key);
    if (!row)
        return std::nullopt;
    return row->field(settings);
}

std::vector<const SettingRow*> RowsOwnedBy(std::string_view section, std::string_view owner)
{
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : kSettingRows) {
        // Rows without an owner are skipped first, so an empty `owner` argument yields an empty
        // vector. Because the owner uses == it must be lower case, for instance "tiff" and not
        // "TIFF".
        if (!row.owner.empty() && row.owner == owner && SameName(row.section, section))
            rows.push_back(&row);
    }
    return rows;
}
