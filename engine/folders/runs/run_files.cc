#include "run_files.h"

#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "folders/paths/zelto_paths.h"

namespace zelto::runs {

fs::path crawl_folder(const fs::path& runs, const std::string& run) {
  fs::path dir = paths::run_folder(runs, run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("The crawl \"" + run + "\" is not stored in " + runs.string() +
                "; open a crawl from the list of sites.");
  }
  return dir;
}

sql::Db open_crawl_db(const fs::path& run_dir) {
  sql::OpenOptions options;
  options.read_only = true;
  options.create = false;
  return sql::Db(run_dir / "crawl.sqlite", options);
}

Json read_json_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str(), nullptr, false).is_discarded()
             ? Json(nullptr)
             : Json::parse(text.str(), nullptr, false);
}

std::string host_key(const std::string& address) {
  auto scheme = address.find("://");
  std::string rest = scheme == std::string::npos ? address : address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::string key;
  for (char c : rest) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool ok = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '.' || l == '-';
    key += ok ? l : '_';
  }
  if (key.starts_with("www.")) key = key.substr(4);
  return key;
}

}  // namespace zelto::runs
