// The archive: per site, one file per pull named by its UTC day (and span),
// written whole through a temporary file so a reader never meets half a day.
#include <algorithm>

#include "clarity.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "day_reader.h"
#include "folders/paths/paths.h"
#include "keyed.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

// The leading digit keeps ai.json, which lies in the same folder, out of the day files.
bool is_day_file(const std::string& name) {
  return !name.empty() && name[0] >= '0' && name[0] <= '9' && name.ends_with(".json");
}

// Adds up the "information" lists of all metric blocks, so two blocks of 600 and 500 rows count as
// 1100. An answer that is no list counts as 0, and blocks of another shape are passed over.
long rows_of(const Json& answer) {
  long rows = 0;
  if (!answer.is_array()) return 0;
  for (const Json& block : answer) {
    if (!block.is_object()) continue;
    auto it = block.find("information");
    if (it != block.end() && it->is_array()) rows += static_cast<long>(it->size());
  }
  return rows;
}

// The entries of a parsed map whose page (before any "|") is on the site,
// moved out of it; with `all_when_none`, the whole map when none is.
Json on_site(Json&& pages, const std::string& site, bool devices, bool all_when_none = false) {
  // The ordered object is a vector of pairs underneath. Reaching that vector lets the entries be
  // picked by index and their values moved, without a lookup by key for each.
  auto& members = static_cast<Json::object_t::Container&>(pages.get_ref<Json::object_t&>());
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string& k = members[i].first;
    std::size_t bar = k.find('|');
    // A device key reads "page|device", so an entry without the bar belongs to no device and is
    // left out.
    if (devices && bar == std::string::npos) continue;
    if (bare_host(devices ? k.substr(0, bar) : k) == site) kept.push_back(i);
  }
  // This must come before the size test and the copy below, or a map with no page on the site
  // would come out empty despite the flag.
  if (kept.empty() && all_when_none) return std::move(pages);
  if (kept.size() == members.size()) return std::move(pages);
  Json out = Json::object();
  for (std::size_t i : kept) {
    append_new(out, std::move(members[i].first), std::move(members[i].second));
  }
  return out;
}

}  // namespace

std::string bare(std::string_view h) {
  return address_of(h);
}

std::string bare_host(std::string_view u) {
  return site_of(u).address();
}

std::string earlier_bare(std::string_view h) {
  std::string t = lower(h);
  t = t.substr(0, t.find(':'));
  if (t.starts_with("www.")) t.erase(0, 4);
  return t;
}

std::string site_key(std::string_view host) {
  return site_of(host).key();
}

namespace {

// The folder name a site's archive had while sites were keyed by their
// host alone: "127.0.0.1" for 127.0.0.1:40523, each other letter a "_".
std::string earlier_key(std::string_view host) {
  std::string out;
  // The loop runs over code points, not bytes, so "ü" becomes one "_" and not two. A different
  // count would name another folder, and the days kept there would not be found.
  for (char32_t c : to_u32(earlier_bare(host))) {
    bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    out += fine ? static_cast<char>(c) : '_';
  }
  return out;
}

}  // namespace

std::filesystem::path data_dir() {
  return paths::data_dir();
}

std::filesystem::path arch_dir(std::string_view host) {
  std::string key = site_key(host);
  // An empty key or "." would name the clarity folder itself and ".." its parent, so day files
  // would land outside any site's own folder.
  if (key.empty() || key == "." || key == "..") {
    throw Error("The site \"" + std::string(host) +
                "\" names no folder of the Clarity archive; give the site's host name, such as "
                "shop.example.");
  }
  // The days kept under the earlier name are copied in once: the site keeps
  // them, and the site the earlier name now means (the same host on its
  // usual port) keeps its own.
  return site_folder_in(data_dir() / "clarity", host, earlier_key(host));
}

std::string today() {
  return format_utc(now(), "%Y-%m-%d");
}

Json keep(std::string_view host, const Json& answer, int days, double pulled,
          const std::string& source, const Json& devanswer) {
  // Parsing and filtering come before the folder is made, so an answer that parse throws on leaves
  // nothing on disk.
  Parsed parsed = parse(answer);
  std::string site = bare(host);
  // Pages fall back to the whole map when none is on the site; the devices below have no such
  // fallback and may end up empty.
  Json pages = on_site(std::move(parsed.pages), site, false, true);
  Json devices = Json::object();
  if (sources::is_set(devanswer)) devices = on_site(parse(devanswer).pages, site, true);
  std::filesystem::path dir = arch_dir(host);
  std::filesystem::create_directories(dir);
  // The day is read once and used for both the record and the file name. Two reads around midnight
  // UTC could disagree, and pulled_today wants both to match.
  std::string day = today();
  long rows = rows_of(answer);
  Json record = Json::object();
  record["date"] = day;
  record["days"] = days;
  record["pulled_at"] = pulled != 0 ? pulled : now();
  // The two maps follow "source" in the record; archive relies on this place when it puts a record
  // together again.
  record["source"] = source;
  record["pages"] = std::move(pages);
  record["devices"] = std::move(devices);
  record["fields"] = std::move(parsed.fields);
  record["rows"] = rows;
  record["capped"] = rows >= 1000;
  // A span of one day gives "<day>.json", a span of 3 gives "<day>-3d.json". Another pull of the
  // same span on the same day therefore replaces the earlier file, while a different span gets a
  // file beside it.
  std::string name = days == 1 ? day + ".json" : day + "-" + std::to_string(days) + "d.json";
  write_atomic(dir / name, dumps(record));
  return record;
}

std::vector<std::string> day_files(std::string_view host) {
  std::filesystem::path dir = arch_dir(host);
  std::vector<std::string> names;
  std::error_code ec;
  // A site without a folder has no days, which is an empty list and not an error. A host that
  // names no folder still throws, in arch_dir above.
  if (!std::filesystem::is_directory(dir, ec)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (is_day_file(name)) names.push_back(name);
  }
  // Directory order is unspecified, so the names are sorted. As they begin with YYYY-MM-DD, name
  // order is day order; within one day "-3d.json" comes before ".json", because "-" sorts before
  // ".".
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<Json> archive(std::string_view host, std::optional<std::size_t> newest) {
  std::vector<std::string> names = day_files(host);
  // With 40 files and newest 28, reading starts at index 12. Files that turn out unreadable still
  // count among the newest, so fewer records may come back.
  std::size_t from = newest && *newest < names.size() ? names.size() - *newest : 0;
  std::vector<Json> out;
  std::filesystem::path dir = arch_dir(host);
  for (std::size_t i = from; i < names.size(); ++i) {
    Json pages = Json::object(), devices = Json::object();
    bool had_pages = false, had_devices = false;
    // The entries of the two maps arrive one by one through the callback, while the other fields
    // come back in head. The maps are made anew for each file, so what was gathered from one that
    // fails is dropped with it.
    auto head = read_day(dir / names[i], [&](const std::string& map, std::string&& k, Json&& v) {
      bool is_pages = map == "pages";
      (is_pages ? had_pages : had_devices) = true;
      append_new(is_pages ? pages : devices, std::move(k), std::move(v));
    });
    if (!head) continue;
    Json record = Json::object();
    for (auto& [k, v] : head->items()) {
      if (k == "pages" || k == "devices") continue;
      record[k] = v;
      // Both maps go in right after "source", the order keep writes, even when they are empty.
      if (k == "source") {
        record["pages"] = pages;
        record["devices"] = devices;
      }
    }
    // Reached only for a record without "source": the maps then go last, and only if the file had
    // them.
    if (!record.contains("pages") && (had_pages || head->contains("pages")))
      record["pages"] = pages;
    if (!record.contains("devices") && (had_devices || head->contains("devices"))) {
      record["devices"] = devices;
    }
    out.push_back(std::move(record));
  }
  return out;
}

bool pulled_today(std::string_view host) {
  std::string day = today();
  std::filesystem::path dir = arch_dir(host);
  for (const auto& name : day_files(host)) {
    // Any span counts, since "<day>.json" and "<day>-3d.json" share the prefix. The date inside
    // must agree as well, so a file that cannot be read does not stop a new pull.
    if (!name.starts_with(day)) continue;
    auto head = read_day(dir / name, [](const std::string&, std::string&&, Json&&) {});
    if (head && head->value("date", "") == day) return true;
  }
  return false;
}

}  // namespace zelto::clarity
