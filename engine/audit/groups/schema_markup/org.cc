// Organization and person markup (TE-016): the properties that identify
// the entity a page's top-level JSON-LD node describes.
#include "schema_markup.h"

namespace zelto::checks::schema_markup {

namespace {

const std::set<std::string> ORGANIZATIONS = {"Organization", "Corporation", "LocalBusiness",
                                             "NewsMediaOrganization", "OnlineStore"};
const std::vector<std::string> ORG_NEEDS = {"name", "url", "sameAs", "logo"};

std::string as_text(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

}  // namespace

// Reports the first node that lacks something and stops there. The answer stays empty when no
// block describes an organization or person, or when each one found is complete.
Answer org(const Blocks& blocks) {
  std::string found;
  for (const auto& b : blocks) {
    if (!b.value) continue;
    top(*b.value, [&](const Json& n) {
      const Json* t = member(n, "@type");
      std::vector<Json> tps;
      if (t && t->is_array()) {
        tps.assign(t->begin(), t->end());
      } else {
        // An absent @type becomes a null entry, which the loop below skips because it is not a
        // string.
        tps.push_back(t ? *t : Json(nullptr));
      }
      bool any_org = false, any_person = false;
      for (const auto& e : tps) {
        if (!e.is_string()) continue;
        any_org = any_org || ORGANIZATIONS.count(e.get<std::string>());
        any_person = any_person || e.get<std::string>() == "Person";
      }
      if (!any_org && !any_person) return true;
      std::vector<std::string> miss;
      auto missing = [&](const char* k) { return empty_value(member(n, k)); };
      // A node typed as both is held to the organization list. A Person needs a name and either
      // link property, so one with just a name gives "Person markup without url or sameAs".
      if (!any_org) {
        if (missing("name")) miss.push_back("name");
        if (missing("url") && missing("sameAs")) miss.push_back("url or sameAs");
      } else {
        for (const auto& k : ORG_NEEDS) {
          if (missing(k.c_str())) miss.push_back(k);
        }
      }
      if (miss.empty()) return true;
      // The message uses the first non-empty @type entry, which need not be the one that matched.
      std::string name;
      for (const auto& e : tps) {
        if (!empty_value(&e)) {
          name = as_text(e);
          break;
        }
      }
      found = name + " markup without ";
      for (std::size_t i = 0; i < miss.size(); ++i) found += (i ? ", " : "") + miss[i];
      return false;
    });
    // A non-empty found also marks that the visitor stopped the walk, so top's own result is not
    // needed.
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace zelto::checks::schema_markup
