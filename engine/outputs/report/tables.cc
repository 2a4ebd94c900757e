// The report's category tables: the check library's order and per-check
// categories (read once, beside this module), and the category of a check.
#include <dlfcn.h>

#include "core/clock.h"
#include "core/files.h"
#include "core/text.h"
#include "zelto_report.h"

namespace zelto::report {

namespace {

std::filesystem::path module_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::absolute(info.dli_fname).parent_path();
}

std::string_view lookup(const NamePair* begin, const NamePair* end, std::string_view key) {
  for (const NamePair* p = begin; p != end; ++p) {
    if (p->key == key) return p->value;
  }
  return {};
}

std::string text_or_empty(const Json& c, const char* key) {
  auto it = c.find(key);
  if (it == c.end() || !is_set(&*it)) return "";
  return text_form(*it);
}

}  // namespace

const std::string* LibraryTables::category_of(const std::string& id) const {
  for (const auto& [k, v] : categories) {
    if (k == id) return &v;
  }
  return nullptr;
}

LibraryTables read_library(const std::filesystem::path& file) {
  LibraryTables t;
  std::string text;
  Json lib;
  try {
    if (!try_read_file(file, text) || !is_valid_utf8(text)) return t;
    lib = loads(text);
  } catch (const std::exception&) {
    return t;
  }
  if (!lib.is_object()) return t;
  auto cats = lib.find("categories");
  if (cats != lib.end() && is_set(&*cats) && cats->is_array()) {
    for (const auto& c : *cats) t.order.push_back(text_form(c));
  }
  auto checks = lib.find("checks");
  if (checks != lib.end() && is_set(&*checks) && checks->is_object()) {
    for (const auto& [id, entry] : checks->items()) {
      std::string cat;
      if (entry.is_object()) cat = text_or_empty(entry, "category");
      t.categories.emplace_back(id, cat);
    }
  }
  return t;
}

const LibraryTables& library() {
  static const LibraryTables tables = read_library(module_folder() / "checks" / "library.json");
  return tables;
}

std::string shown(std::string_view name) {
  std::string_view s = lookup(std::begin(SHOWN), std::end(SHOWN), name);
  return std::string(s.empty() ? name : s);
}

std::string category(const Json& c, const LibraryTables& lib) {
  std::string cid = c.is_object() ? text_or_empty(c, "check_id") : "";
  std::string name;
  if (const std::string* hit = lib.category_of(cid); hit && !hit->empty()) name = *hit;
  if (name.empty() && c.is_object()) {
    name = lookup(std::begin(GRP_CAT), std::end(GRP_CAT), text_or_empty(c, "grp"));
  }
  if (name.empty()) {
    name = lookup(std::begin(PREFIX_CAT), std::end(PREFIX_CAT), cid.substr(0, cid.find('-')));
  }
  if (name.empty()) name = "Other";
  return shown(name);
}

std::string today_text() {
  std::string t = format_chicago(now(), "%B %d, %Y");
  for (std::size_t at; (at = t.find(" 0")) != std::string::npos;) t.replace(at, 2, " ");
  return t;
}

std::string date_stamp() {
  return format_chicago(now(), "%Y-%m-%d");
}

}  // namespace zelto::report
