// Query rows written straight into JSON text, one object per row with the
// given keys, in the same form as core's dumps (", " and ": " separators,
// ASCII escapes). Large answers (100,000 page rows) never become a model.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.h"

namespace zelto::runs {

// Called with the text after each row, which it may hand on and empty.
using AfterRow = std::function<void(std::string& out)>;

// Appends "[{...}, {...}]" for every row of `sql`; column i is written under
// keys[i] (the query returns exactly keys.size() columns).
void append_rows(std::string& out, sql::Db& db, std::string_view sql,
                 const std::vector<std::string_view>& keys, const sql::Params& params = {},
                 const AfterRow& after_row = {});

// Each key as the start of a JSON member: `"key": `.
std::vector<std::string> member_heads(const std::vector<std::string_view>& keys);

// Appends the row as one object: column i under heads[i] (member_heads).
void append_object(std::string& out, const std::vector<std::string>& heads, const sql::Row& row);

// One value as JSON text.
void append_value(std::string& out, const sql::Value& value);

// A string as a JSON string with ASCII escapes.
void append_string(std::string& out, std::string_view text);

}  // namespace zelto::runs
