// A site's chosen market (DataForSEO location and language) in its
// settings.json, and the market record every paid request is made for.
#include <stdexcept>

#include "core/json_number.h"
#include "core/regex.h"
#include "core/text.h"
#include "market.h"
#include "sources/client/source_store.h"

namespace zelto::market {

namespace {

constexpr int DEFAULT_LOCATION = 2840;
const char* const KEYS[] = {"location_code", "language_code"};

// A location as a whole number: a number cut to its whole part, a text
// spelling a whole number by its value; nullopt for anything else, and for
// a number past what a whole number holds.
std::optional<long long> whole(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number()) return whole_number(v);
  if (v.is_string()) {
    static const Regex integer(R"(^\s*[-+]?[0-9]+\s*$)");
    std::string s = v.get<std::string>();
    if (!integer.search(s)) return std::nullopt;
    try {
      return std::stoll(strip(s));
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

const Market* market_of(long long location) {
  for (const Market& m : MARKETS)
    if (m.location_code == location) return &m;
  return nullptr;
}

}  // namespace

Json settings(const std::string& host, const std::optional<Json>& put) {
  std::filesystem::path file = std::filesystem::path(folder(host)) / "settings.json";
  Json o = read_json(file);
  if (!o.is_object()) o = Json::object();
  if (put && put->is_object() && !put->empty()) {
    auto loc = put->find("location_code");
    if (loc != put->end() && sources::is_set(*loc) && !whole(*loc))
      throw Error("The market's location code must be a whole number such as 2840, not " +
                  loc->dump() + "; nothing was changed.");
    for (const char* k : KEYS) {
      auto v = put->find(k);
      if (v != put->end() && sources::is_set(*v)) o[k] = *v;
    }
    write_json(file, o);
  }
  long long location = DEFAULT_LOCATION;
  auto stored = o.find("location_code");
  if (stored != o.end() && sources::is_set(*stored))
    location = whole(*stored).value_or(DEFAULT_LOCATION);
  const Market* m = market_of(location);
  std::string language = "en";
  auto lang = o.find("language_code");
  if (lang != o.end() && sources::is_set(*lang))
    language = lang->is_string() ? lang->get<std::string>() : lang->dump();
  else if (m)
    language = std::string(m->language_code);
  std::string name = m ? std::string(m->name) : "location " + std::to_string(location);
  return Json{{"location_code", location}, {"language_code", language}, {"name", name}};
}

}  // namespace zelto::market
