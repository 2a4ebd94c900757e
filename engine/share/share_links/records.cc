// links.json: the links this computer published, their listing, and the
// small text helpers of link records (index time, crawl labels, bare hosts).
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/clock.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"
#include "share_links.h"

namespace zelto::link {

namespace fs = std::filesystem;

namespace {

// The one place that names the file, so reading and saving agree on it. settings() reads the
// environment again at each call, so the path follows a changed data folder.
fs::path records_path() {
  return settings().data / "links.json";
}

// Gives listing() its sort value. An absent, null or empty "updated" counts as 0 and true as 1.
// Other text, a list or an object throws, which stops the whole listing instead of placing the
// link wrongly.
double updated_of(const Json& r) {
  auto it = r.find("updated");
  if (it == r.end() || it->is_null()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string() && it->get<std::string>().empty()) return 0;
  throw Error("A link record's \"updated\" is not a time: links.json is damaged.");
}

// records() returns any JSON that parses, whatever its shape, so its callers here check it. In
// change_records() this happens before the change runs and before anything is written.
void check_shape(const Json& rs) {
  if (!rs.is_array())
    throw Error("links.json does not hold a list of links, so it was left as it is.");
  for (const auto& r : rs)
    if (!r.is_object())
      throw Error("links.json holds an entry that is not a link, so it was left as it is.");
}

}  // namespace

std::string key_item(std::string_view link_id) {
  return std::string(KEY_ITEM_PREFIX) + std::string(link_id);
}

// A file that cannot be read or parsed counts as an empty list. This takes no lock, so a caller
// that means to write goes through change_records().
Json records() {
  std::string text;
  if (!try_read_file(records_path(), text)) return Json::array();
  // Not UTF-8, or a byte-order mark before the JSON: not a file of ours.
  if (repair_utf8(text) != text || text.starts_with("\xEF\xBB\xBF")) return Json::array();
  try {
    return loads(text);
  } catch (const std::exception&) {
    return Json::array();
  }
}

// Writes a neighbouring ".tmp" file and renames it over links.json, so a reader meets the old list
// or the new one, not a half-written one. The temporary name is fixed, so two saves must not
// overlap: change_records() holds the lock for that.
void save_records(const Json& rs) {
  fs::path p = records_path();
  fs::create_directories(p.parent_path());
  fs::path tmp = p;
  tmp += ".tmp";
  const std::string text = dumps(rs, {.indent = 1, .ensure_ascii = false});
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream state tested next, before the
    // rename can replace the good list.
    out.close();
    if (!out) throw Error("The list of share links could not be written to " + tmp.string() + ".");
  }
  fs::rename(tmp, p);
}

void change_records(const std::function<void(Json&)>& change) {
  fs::create_directories(settings().data);
  // The lock sits on a file of its own because save_records() replaces links.json itself. It is
  // held until the function returns, covering read, change and save.
  FileLock lock(settings().data / "links.json.lock");
  Json rs = records();
  check_shape(rs);
  // If the change throws, the save is skipped and links.json stays as it was.
  change(rs);
  save_records(rs);
}

Json listing() {
  Json rs = records();
  check_shape(rs);
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < rs.size(); ++i) order.emplace_back(updated_of(rs[i]), i);
  // Sorts positions, not records, newest first. Equal times keep their file order: updated values
  // 5, 9, 5 give positions 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  Json links = Json::array();
  for (const auto& [u, i] : order) {
    Json copy = Json::object();
    for (const auto& [k, v] : rs[i].items())
      if (k != "key") copy[k] = v;
    // The address with its key, put back from the secret store.
    if (copy.contains("link") && copy["link"].is_string() && rs[i].contains("id") &&
        rs[i]["id"].is_string()) {
      std::string link = copy["link"].get<std::string>();
      std::optional<std::string> key;
      // A secret store that fails costs this link only its key: it is still listed, with the
      // address as stored.
      try {
        key = secrets::secret_get(key_item(rs[i]["id"].get<std::string>()));
      } catch (const std::exception&) {
      }
      if (link.find('#') == std::string::npos && key && !key->empty()) link += "#" + *key;
      copy["link"] = link;
    }
    links.push_back(copy);
  }
  return {{"links", links}};
}

std::string now_said() {
  std::string t = format_local(now(), "%A, %B %d, %Y, %I:%M %p %Z");
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Drops a zero that follows a space, so "March 04" becomes "March 4" and "09:05 AM" becomes
    // "9:05 AM". The minutes follow a colon and keep their zero.
    if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == '0') {
      out += ' ';
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string label_of(const Json& st) {
  double at = 0;
  auto it = st.find("started_at");
  if (it != st.end() && !it->is_null()) {
    if (it->is_number()) {
      at = it->get<double>();
    } else if (it->is_string()) {
      std::string s = strip(it->get<std::string>());
      if (!s.empty()) {
        std::size_t used = 0;
        try {
          at = std::stod(s, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        // stod stops at the first character it cannot use, so "170x" gives 3 used of 4 and is
        // refused. A failed parse sets 0, which never equals the size of this non-empty text.
        if (used != s.size())
          throw Error("A crawl's start time \"" + s + "\" is not a number of seconds.");
      }
    } else {
      throw Error("A crawl's start time is not a number of seconds.");
    }
  }
  if (at == 0) return "Crawl";
  // The local time goes through text to fill the CivilTime that fmt_time takes. %d reads "09" as
  // decimal 9.
  std::string parts = format_local(at, "%Y %m %d %H %M %S");
  paths::CivilTime c;
  std::sscanf(parts.c_str(), "%d %d %d %d %d %d", &c.year, &c.month, &c.day, &c.hour, &c.minute,
              &c.second);
  // The zone is named, as every time the copy shows is.
  return paths::fmt_time(c, "Crawl of %b %-d, %Y, %-I:%M %p") + " " + format_local(at, "%Z");
}

// A value that is neither null nor text goes on as its JSON text, so the number 8080 is read as
// "8080".
std::string bare(const Json& h) {
  std::string s;
  if (h.is_null()) {
    s = "";
  } else if (h.is_string()) {
    s = h.get<std::string>();
  } else {
    s = dumps(h);
  }
  return address_of(s);
}

}  // namespace zelto::link
