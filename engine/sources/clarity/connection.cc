// The Clarity branch of the connections: saving a project token (proved by
// one live question over 3 days, bound to its site) and its key test.
#include <cwctype>

#include "clarity.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "grouped.h"

namespace zelto::clarity {

namespace {

constexpr std::size_t LONGEST_TOKEN = 3000, LONGEST_NAME = 60;
constexpr const char* NOT_A_TOKEN =
    "Not a valid Clarity token: copy it from Clarity, Settings, Data Export.";

// Missing, null, false and zero all read as "", so the caller has one test for "not given". Other
// values that are not text are taken in their JSON form, so 12 becomes "12".
std::string member(const Json& in, const char* key) {
  if (!in.contains(key)) return "";
  const Json& v = in[key];
  if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0)) return "";
  return strip(v.is_string() ? v.get<std::string>() : dumps(v));
}

bool token_shaped(const std::string& key) {
  if (key.empty() || code_points(key) > LONGEST_TOKEN) return false;
  for (char32_t c : to_u32(key)) {
    // The characters named one by one are a control character and the no-break spaces, which
    // iswspace may not report, depending on platform and locale. They come along easily when text
    // is copied from a web page.
    if (std::iswspace(static_cast<wint_t>(c)) || c == 0x85 || c == 0xA0 || c == 0x2007 ||
        c == 0x202F) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool tokens_change(const std::function<std::vector<Json>(std::vector<Json>)>& change) {
  // Held until the function returns, so the read, the change and the write are one step for others
  // who take this lock.
  FileLock lock(tokens_lock());
  return tokens_write(change(tokens()));
}

Json token_set(const std::string& value) {
  Json in = Json{{"key", value}};
  // Text that does not open with a brace is the token itself and carries no name or host.
  if (value.starts_with("{")) {
    in = try_parse_json(value);
    if (in.is_discarded() || !in.is_object()) throw ClarityError("Not a valid Clarity token.");
  }
  std::string key = member(in, "key"), name = first_code_points(member(in, "name"), LONGEST_NAME);
  std::string given = bare(member(in, "host"));
  // The shape is checked before the question, so mistyped text costs no request of the project's
  // daily limit.
  if (!token_shaped(key)) throw ClarityError(NOT_A_TOKEN);
  // The question is put before the lock is taken, so a slow answer does not hold up other changes
  // to the list.
  Json answer = ask(key, 3);
  Json pages = parse(answer).pages;
  std::string found = main_host(pages);
  // A host the user gave wins over the one found in the visits; if they differ, the closing
  // sentence names the other.
  std::string site = given.empty() ? found : given;
  if (site.empty()) {
    throw ClarityError(
        R"(The token works, but Clarity has no visits for this project in the last 3 days, so Zelto cannot tell its site. Add it from the site's Property screen.)");
  }
  Json names = Json::array();
  bool kept = tokens_change([&](std::vector<Json> list) {
    std::erase_if(list, [&](const Json& r) {
      // Drops every record with the same token or the same site, so saving again replaces: a new
      // token for shop.example removes its old one, and a token moved to another site leaves its
      // former site.
      return r.value("key", "") == key || bare(r.value("host", "")) == site;
    });
    list.push_back(Json{{"name", name.empty() ? site : name}, {"key", key}, {"host", site}});
    for (const Json& r : list) names.push_back(r.value("name", ""));
    return list;
  });
  if (!kept) throw ClarityError("The system keychain did not keep the token.");
  // A site without any day files starts with the answer just fetched, filed as a span of 3 days. A
  // site that has some is left as it is. This runs after the save, so a refused token leaves no
  // archive.
  if (day_files(site).empty()) keep(site, answer, 3);
  std::string said = "Connected to " + site + ": " + grouped(pages.size()) +
                     " pages with visits in the last 3 days.";
  if (!found.empty() && found != site) said += " (The project's visits are on " + found + ".)";
  return Json{{"ok", true}, {"names", names}, {"host", site}, {"said", said}};
}

Json token_test(const std::string& host) {
  std::string site = bare(host);
  std::string parts;
  for (const Json& r : tokens()) {
    std::string h = r.value("host", "");
    if (!parts.empty()) parts += "; ";
    parts += r.value("name", "") + ": " + (h.empty() ? "no site" : h);
    // The host is tested first because day_files throws for a host that names no folder.
    if (!h.empty()) parts += ", " + std::to_string(day_files(h).size()) + " days archived";
  }
  // A site without a project is a warning and not a failure: "ok" stays true, and the connected
  // projects are still listed.
  if (!site.empty() && !token_for(site)) {
    return Json{{"ok", true},
                {"level", "warn"},
                {"said", parts + ". No Clarity project is connected for " + site + "."}};
  }
  std::string said = "Connected. " + parts + ".";
  if (!site.empty()) {
    Json s = get(site);
    said += " " + site + ": " + grouped(s["pages"].get<std::size_t>()) +
            " pages with visits over " + dumps(s["days"]) + " days, " +
            (s["today"].get<bool>() ? "read today." : "today not read yet.");
  }
  return Json{{"ok", true}, {"said", said}};
}

}  // namespace zelto::clarity
