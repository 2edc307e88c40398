#pragma once

#include <QString>

#include <optional>

// Stores a settings row in the current test database, or deletes it when `value` is none,
// for tests of what a screen shows with a stored, an empty or a missing setting.
void store_setting_row(const QString &key, const std::optional<QString> &value);

// The data rows of a shop name test: columns row_present (bool), value and shown (the
// text a window shows for it), rows for a stored name, one that looks like markup, an empty one and a
// missing row.
void shop_name_rows();
// Stores the current data row's shop name (see shop_name_rows).
void store_shop_name_row(bool row_present, const QString &value);
