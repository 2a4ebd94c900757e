// Field names and cell values as Clarity's answers and exports write them.
#include <cstdlib>

#include "clarity.h"
#include "core/regex.h"
#include "core/text.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

const Regex DURATION(R"(^(\d+):(\d\d)(?::(\d\d))?$)");
const Regex THOUSANDS(R"((?<=\d),(?=\d{3}\b))");
const Regex UNIT("[a-z]+$");
const Regex LITERAL(R"(^\s*[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\s*$)");
const Regex NOT_LETTER("[^a-z]");

// Python's str() of a JSON value: texts as they are, numbers as Python
// writes them, true and false as True and False.
std::string text_form(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return float_repr(v.get<double>());
  if (v.is_null()) return "None";
  return dumps(v);
}

bool ascii_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

std::optional<double> duration(const std::string& t) {
  auto m = DURATION.match(t);
  if (!m) return std::nullopt;
  std::string a = m->group(1), b = m->group(2), c = m->matched(3) ? m->group(3) : "";
  if (!ascii_digits(a) || !ascii_digits(b) || (!c.empty() && !ascii_digits(c))) {
    return std::nullopt;
  }
  double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
  if (c.empty()) return x * 60 + y;
  return x * 3600 + y * 60 + std::strtod(c.c_str(), nullptr);
}

std::string without(std::string t, std::string_view piece) {
  for (std::size_t at; (at = t.find(piece)) != std::string::npos;) t.erase(at, piece.size());
  return t;
}

}  // namespace

std::string low(const Json& k) {
  if (!sources::is_set(k)) return "";
  return NOT_LETTER.sub("", lower(text_form(k)));
}

std::optional<double> num(const Json& v) {
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return std::nullopt;
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  std::string t = without(without(without(strip(text_form(v)), " "), "\u202f"), "%");
  if (auto d = duration(t)) return d;
  t = THOUSANDS.sub("", t);
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  t = UNIT.sub("", lower(t), 1);
  if (!LITERAL.test(t)) return std::nullopt;
  return std::strtod(t.c_str(), nullptr);
}

std::optional<double> first(const Json& row, const std::vector<std::string>& names) {
  if (!row.is_object()) throw Error("A Clarity row is not a map of column to value.");
  std::vector<std::pair<std::string, const Json*>> view;
  for (const auto& [name, value] : row.items()) {
    std::string k = low(Json(name));
    bool replaced = false;
    for (auto& [seen, cell] : view) {
      if (seen == k) {
        cell = &value;
        replaced = true;
      }
    }
    if (!replaced) view.emplace_back(k, &value);
  }
  for (const auto& want : names) {
    for (const auto& [k, cell] : view) {
      if (k != want) continue;
      if (auto n = num(*cell)) return n;
    }
  }
  return std::nullopt;
}

}  // namespace zelto::clarity
