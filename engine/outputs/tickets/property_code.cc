// The property code of a site, from the property crawl settings.
#include "core/regex.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

const Json* non_empty(const Json& props, const std::string& host) {
  auto it = props.find(host);
  if (it == props.end() || it->is_null() || (it->is_object() && it->empty())) return nullptr;
  return &*it;
}

}  // namespace

std::string property_code(const std::optional<std::string>& site,
                          const std::filesystem::path& data) {
  try {
    Json d = settings::load(data);
    auto props_it = d.find("properties");
    Json props = props_it == d.end() || props_it->is_null() ? Json::object() : *props_it;
    if (!props.is_object()) return "";
    // The property's name: the site's address, its port kept, no "www.".
    const std::string host = settings::property_name(site.value_or(""));
    const Json* entry = non_empty(props, host);
    if (!entry) entry = non_empty(props, "www." + host);
    if (!entry) return "";
    if (!entry->is_object()) return "";
    auto code = entry->find("code");
    if (code == entry->end() || !code->is_string()) return "";
    static const Regex CODE("[A-Z0-9]{2,6}");
    std::string c = code->get<std::string>();
    return CODE.fullmatch(c) ? c : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace zelto::tickets
