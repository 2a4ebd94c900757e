#include "core/update_record.h"

#include <sstream>
#include <vector>

namespace zelto {

namespace {

constexpr const char* NO_VERSION = "The update address answered no version number.";

std::vector<long> parts(const std::string& v) {
  std::vector<long> out;
  std::stringstream in(v);
  for (std::string p; std::getline(in, p, '.');) {
    try {
      out.push_back(std::stol(p));
    } catch (...) {
      out.push_back(0);
    }
  }
  return out;
}

bool web_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

std::string text_of(const Json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool newer_version(const std::string& a, const std::string& b) {
  auto x = parts(a), y = parts(b);
  x.resize(std::max(x.size(), y.size()));
  y.resize(x.size());
  return x > y;
}

Json update_told(const Json& record, const std::string& current) {
  const std::string latest = record.is_object() ? text_of(record, "version") : "";
  if (latest.empty()) return Json{{"said", NO_VERSION}};
  Json out{{"version", latest}, {"available", newer_version(latest, current)}};
  const std::string url = text_of(record, "url");
  if (web_address(url)) out["url"] = url;
  const std::string notes = text_of(record, "notes");
  if (!notes.empty()) out["notes"] = notes;
  return out;
}

}  // namespace zelto
