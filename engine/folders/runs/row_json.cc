/*
 * Streams query rows into the caller's text as JSON. append_rows escapes the keys once through
 * member_heads, then passes each row to append_object, which writes its values through
 * append_value. Everything is appended in place, so an error midway through a query leaves an
 * unfinished array in the text.
 */
#include "row_json.h"

#include "core/json.h"

namespace zelto::runs {

void append_string(std::string& out, std::string_view text) {
  bool plain = true;
  for (unsigned char c : text) {
    // One such byte sends the whole string through dumps for escaping; plain ASCII like "fetched"
    // is copied as it stands, without building a Json value.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (!plain) {
    out += dumps(Json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

void append_value(std::string& out, const sql::Value& value) {
  const auto& raw = value.raw();
  if (std::holds_alternative<std::monostate>(raw)) {
    out += "null";
  } else if (const auto* i = std::get_if<std::int64_t>(&raw)) {
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&raw)) {
    out += float_repr(*d);
  } else if (const auto* s = std::get_if<std::string>(&raw)) {
    append_string(out, *s);
  } else {
    append_string(out, std::get<sql::Blob>(raw).bytes);
  }
}

std::vector<std::string> member_heads(const std::vector<std::string_view>& keys) {
  std::vector<std::string> heads;
  for (std::string_view key : keys) {
    std::string head;
    append_string(head, key);
    heads.push_back(head + ": ");
  }
  return heads;
}

void append_object(std::string& out, const std::vector<std::string>& heads, const sql::Row& row) {
  out += '{';
  // Stops at the shorter of the two, so a surplus column or key is dropped without an error.
  for (std::size_t i = 0; i < heads.size() && i < row.size(); ++i) {
    if (i) out += ", ";
    out += heads[i];
    append_value(out, row[i]);
  }
  out += '}';
}

void append_rows(std::string& out, sql::Db& db, std::string_view sql,
                 const std::vector<std::string_view>& keys, const sql::Params& params,
                 const AfterRow& after_row) {
  const std::vector<std::string> heads = member_heads(keys);
  out += '[';
  // A flag decides the comma because after_row may have emptied the text, which therefore can't
  // show whether a row came before.
  bool first = true;
  db.each(sql, params, [&](const sql::Row& row) {
    if (!first) out += ", ";
    first = false;
    append_object(out, heads, row);
    if (after_row) after_row(out);
    return true;
  });
  out += ']';
}

}  // namespace zelto::runs
