/*
 * Answers from the crawl's settings and table names; both later questions test the mode first, so
 * a crawl that is no import is refused before anything else is read.
 */
#include "import_facts.h"

#include <algorithm>

#include "core/json.h"
#include "core/json_parse.h"

namespace zelto::checks {

bool is_import(const Crawl& c) {
  return c.setting("mode") == "import";
}

bool import_holds(const Crawl& c, std::string_view label) {
  if (!is_import(c)) return false;
  Json fields = try_parse_json(c.setting("source_fields", "[]"));
  // A setting that gives no array names no fields, so every label is refused.
  if (!fields.is_array()) return false;
  return std::any_of(fields.begin(), fields.end(),
                     [&](const Json& f) { return f.is_string() && f.get<std::string>() == label; });
}

bool has_counted_inlinks(Crawl& c) {
  return is_import(c) && c.has_table("import_inlinks");
}

}  // namespace zelto::checks
