// The site folder and its record files, the time stamp and the state the
// Local SEO panel shows.
#include <ctime>

#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "local.h"

namespace zelto::local {

namespace {

// Keeps one folder of JSON record files per site and builds from them the state the panel is
// given. A host goes through folder(), which refuses one that names no site and creates the
// directory; load(), save() and site_lock() start there, so even a read can create the folder.
// latest() joins the loaded files with PRICE(), READ and SIZES. Code that loads, changes and saves
// a record has to hold site_lock() meanwhile, since neither load() nor save() takes it.
const Regex NOT_FOLDER_CHAR(R"([^a-z0-9._-])");

}  // namespace

const Json& PRICE() {
  static const Json p = loads(
      R"({"maps": {"standard": 0.0006, "priority": 0.0012, "live": 0.002},
          "business": {"standard": 0.0015, "priority": 0.003}})");
  return p;
}

const Json& QUEUES() {
  static const Json q = loads(R"({"standard": 1, "priority": 2})");
  return q;
}

// Text counts by length alone, so "0" and "false" are true, while 0, 0.0, null and empty lists or
// objects are false.
bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<long long>() != 0;
  if (v.is_number_float()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// Text comes back without the quotes that dumps() would put around it.
std::string number_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return dumps(v);
}

// The data folder every module uses: ZELTO_DATA, else the program's folder.
std::filesystem::path data_dir() {
  return paths::data_dir();
}

std::string bare(const std::optional<std::string>& host) {
  return site_of(host.value_or("")).host;
}

std::string earlier_folder(std::string_view site) {
  return NOT_FOLDER_CHAR.sub("", site_of(site).host);
}

std::filesystem::path folder(const std::optional<std::string>& host) {
  const std::string site = host.value_or("");
  std::filesystem::path p = site_folder_in(data_dir() / "local", site, earlier_folder(site));
  if (p.empty()) {
    throw LocalError("The host \"" + site +
                     "\" names no site: give the site's host, such as example.com.");
  }
  std::filesystem::create_directories(p);
  return p;
}

FileLock site_lock(const std::optional<std::string>& host) {
  return FileLock(folder(host) / ".lock");
}

// A missing file, bytes that are not UTF-8 and malformed JSON give the fallback, but the
// LocalError of folder() is raised outside the try and reaches the caller.
Json load(const std::optional<std::string>& host, const std::string& name, Json fallback) {
  std::filesystem::path path = folder(host) / name;  // a host that names no site is refused
  try {
    std::string text;
    if (!try_read_file(path, text) || !is_valid_utf8(text)) return fallback;
    return loads(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string record_text(const Json& v) {
  return dumps(v, {.indent = 1, .ensure_ascii = false});
}

void save(const std::optional<std::string>& host, const std::string& name, const Json& v) {
  write_atomic(folder(host) / name, record_text(v));
}

std::string now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills in UTC, which is what makes the fixed +00:00 below true.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return buf;
}

Json latest(const std::optional<std::string>& host) {
  folder(host);
  Json out = Json::object();
  out["host"] = bare(host);
  // The fallbacks keep the keys the same for a site with no files yet: listings is null, the
  // others hold empty lists.
  out["grid"] = load(host, "grid.json", Json{{"grids", Json::array()}});
  out["listings"] = load(host, "listings.json", nullptr);
  out["pending"] =
      load(host, "pending.json", Json{{"grid", Json::array()}, {"listings", Json::array()}});
  out["prices"] = PRICE();
  out["read"] = READ;
  out["sizes"] = SIZES;
  return out;
}

}  // namespace zelto::local
