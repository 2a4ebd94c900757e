/*
 * Picks the category a check is filed under and the name it is printed with. category_of tries the
 * check's library entry, then the GROUP table, then the PREFIX table, and ends at OTHER, so it
 * yields a library name such as "Links". category passes that through category_name, which swaps
 * in the printed name where SHOWN has one. category_order lists library names, not printed ones,
 * so a caller that shows them must map them itself. The tables are constant and no state is kept
 * between calls.
 */
#include "categories.h"

#include <utility>

#include "presentation.h"

namespace zelto::library {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Names the deliverables print for library categories.
constexpr Pair SHOWN[] = {{"Links", "Internal & External Links"}};
// Check group -> category, for an id the library does not know.
constexpr Pair GROUP[] = {{"indexation", "Indexability"},
                          {"fetches", "Indexability"},
                          {"rendering", "Indexability"},
                          {"amp", "Indexability"},
                          {"redirects", "Redirects"},
                          {"sitemaps", "Sitemaps"},
                          {"hreflang", "International"},
                          {"local", "Local SEO"},
                          {"links", "Links"},
                          {"external", "Links"},
                          {"page_basics", "Content"},
                          {"reading", "Content"},
                          {"duplicates", "Content"},
                          {"language", "Content"},
                          {"markup_outline", "Content"},
                          {"images", "Images"},
                          {"accessibility", "Accessibility"},
                          {"browser", "Accessibility"},
                          {"performance", "Performance"},
                          {"lighthouse", "Performance"},
                          {"security", "Security"},
                          {"schema_markup", "Structured Data"},
                          {"validators", "Structured Data"},
                          {"answer_engines", "AI Search"},
                          {"emerging", "AI Search"}};
// Check-id prefix (the letters before the first "-") -> category, after the group.
constexpr Pair PREFIX[] = {
    {"ON", "Content"},       {"DU", "Content"},         {"RD", "Content"},
    {"HT", "Content"},       {"CO", "Content"},         {"IM", "Images"},
    {"IN", "Indexability"},  {"AM", "Indexability"},    {"ME", "Indexability"},
    {"RO", "Indexability"},  {"RE", "Redirects"},       {"SM", "Sitemaps"},
    {"XM", "Sitemaps"},      {"HL", "International"},   {"HR", "International"},
    {"LO", "Local SEO"},     {"LI", "Links"},           {"EX", "Links"},
    {"AC", "Accessibility"}, {"PE", "Performance"},     {"LH", "Performance"},
    {"SE", "Security"},      {"SD", "Structured Data"}, {"RI", "Structured Data"},
    {"AI", "AI Search"},     {"TE", "AI Search"}};

// A linear search that returns the first match, so an earlier row wins over a later one with the
// same key. The returned view points into the constant table, not at the key, which is why
// category_of may pass a temporary string as the key.
template <std::size_t N>
std::string_view lookup(const Pair (&table)[N], std::string_view key) {
  for (const auto& [k, v] : table) {
    if (k == key) return v;
  }
  return {};
}

// A check that is no object, a missing key and a value that is not a string all read as "", so
// callers test only for empty.
std::string text_at(const Json& check, const char* key) {
  if (!check.is_object()) return "";
  auto it = check.find(key);
  return it != check.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

std::string category_of(const Json& check, const Library& lib) {
  std::string cid = text_at(check, "check_id");
  if (!cid.empty()) {
    std::string named = text_of(lib.entry(cid), "category");
    if (!named.empty()) return named;
  }
  std::string_view cat = lookup(GROUP, text_at(check, "grp"));
  // With no "-" in the id, find gives npos and the whole id is the key. "LI-12" looks up "LI" and
  // gets "Links"; an empty id matches no row and falls to OTHER.
  if (cat.empty()) cat = lookup(PREFIX, std::string_view(cid).substr(0, cid.find('-')));
  return std::string(cat.empty() ? OTHER : cat);
}

std::string category(const Json& check, const Library& lib) {
  return category_name(category_of(check, lib));
}

std::string category_name(std::string_view category) {
  std::string_view shown = lookup(SHOWN, category);
  return std::string(shown.empty() ? category : shown);
}

std::vector<std::string> category_order(const Library& lib) {
  std::vector<std::string> names;
  const Json& all = lib.lib();
  // The tests run left to right, so the key is read only from an object that holds it.
  if (all.is_object() && all.contains("categories") && all["categories"].is_array())
    for (const Json& name : all["categories"])
      names.push_back(name.is_string() ? name.get<std::string>() : dumps(name));
  // Added even when the library lists no categories, because category_of can return OTHER for a
  // check it cannot place.
  names.emplace_back(OTHER);
  return names;
}

}  // namespace zelto::library
