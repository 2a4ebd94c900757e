// Which schema.org types count as a local business.
#include "local.h"

#include "core/py_literal.h"
#include "core/text.h"
#include "crawl/crawler/html/local_types.h"

namespace zelto::checks::local {

// The crawler's one list of the types, which its page facts read too.
const std::set<std::string> FOOD = crawl::food_types();
const std::set<std::string> LOCAL_TYPES = crawl::local_business_types();

std::string short_type(std::string_view t) {
  std::string s(t);
  while (!s.empty() && s.back() == '/') s.pop_back();
  if (auto slash = s.rfind('/'); slash != std::string::npos) s = s.substr(slash + 1);
  if (auto hash = s.rfind('#'); hash != std::string::npos) s = s.substr(hash + 1);
  return s;
}

std::vector<std::string> types_of(const Json& n) {
  std::vector<std::string> out;
  const Json& t = member(n, "@type");
  auto take = [&](const Json& cand) {
    if (cand.is_string() && !cand.get_ref<const std::string&>().empty()) {
      out.push_back(short_type(cand.get_ref<const std::string&>()));
    }
  };
  if (t.is_array()) {
    for (const auto& cand : t) take(cand);
  } else {
    take(t);
  }
  return out;
}

bool is_local(const Json& n) {
  for (const auto& t : types_of(n)) {
    if (LOCAL_TYPES.count(t)) return true;
  }
  return false;
}

}  // namespace zelto::checks::local
