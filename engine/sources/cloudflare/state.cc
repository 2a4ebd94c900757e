// What the Cloudflare bot logs keep between engine calls: the state file
// cloudflare.json in the data folder (one entry per site, changed under a
// lock and written through a temporary file), and each site's cache folder,
// both named by the site's key and found under the host alone where an
// earlier version kept them.
#include <fstream>

#include "cloudflare.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"

namespace zelto::cloudflare {

namespace {

// The host alone, as the state's entries and the cache folders were named
// before a site's port counted: lower case, without "www.".
std::string earlier_key(std::string_view h) {
  std::string text(h);
  if (text.find("://") == std::string::npos) text = "https://" + text;
  std::string host;
  try {
    host = ascii_lower(http::host_of(text));
  } catch (const Error&) {
    return "";
  }
  if (host.size() > 1 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

}  // namespace

std::string host_key(std::string_view h) {
  return site_of(h).key();
}

std::string zone_host(std::string_view h) {
  return site_of(h).host;
}

std::string entry_name(const Json& state, std::string_view h) {
  std::vector<std::string> names = folder_names(h);
  names.push_back(earlier_key(h));
  for (const std::string& name : names) {
    if (!name.empty() && state.is_object() && state.contains(name)) return name;
  }
  return host_key(h);
}

std::filesystem::path state_path() {
  return std::filesystem::path(paths::data_dir()) / "cloudflare.json";
}

std::filesystem::path cache_dir(std::string_view host) {
  static const Regex unsafe("[^a-z0-9.-]");
  const std::filesystem::path root = std::filesystem::path(paths::data_dir()) / "cloudflare";
  std::filesystem::path dir = site_folder_in(root, host, unsafe.sub("_", earlier_key(host)));
  if (dir.empty())
    throw CFError("\"" + std::string(host) +
                  "\" is not a host name; give the site's host, such as example.com.");
  return dir;
}

Json load_state() {
  std::string text;
  if (!try_read_file(state_path(), text)) return Json::object();
  Json state = loads(text);
  if (!state.is_object())
    throw Error("The Cloudflare state " + state_path().string() +
                " is not a JSON object; remove the file and set the logs up again.");
  return state;
}

void save_state(const Json& state) {
  auto path = state_path();
  std::filesystem::create_directories(path.parent_path());
  auto tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << dumps(state, {.indent = 1});
    if (!out.flush())
      throw FileError("The Cloudflare state " + tmp.string() +
                      " could not be written; check the data folder's free space.");
  }
  std::filesystem::rename(tmp, path);
}

StateLock::StateLock()
    : lock_([] {
        auto path = state_path();
        std::filesystem::create_directories(path.parent_path());
        path += ".lock";
        return FileLock(path);
      }()) {}

}  // namespace zelto::cloudflare
