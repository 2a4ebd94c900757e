// Filing checks under topics, and tab names of checks.
#include <array>

#include "core/text.h"
#include "zelto_xlsx.h"

namespace zelto::xlsx {

namespace {

struct Topic {
  std::string_view name;
  std::array<std::string_view, 7> groups;
};

constexpr Topic TOPICS[] = {
    {"Indexability",
     {"indexation", "redirects", "sitemaps", "hreflang", "amp", "rendering", "fetches"}},
    {"Internal & external links", {"links", "external"}},
    {"Content", {"onpage", "reading", "duplicates", "language", "images", "markup_outline"}},
    {"Accessibility", {"accessibility", "browser"}},
    {"Performance", {"performance", "lighthouse"}},
    {"Security", {"security"}},
    {"Structured Data", {"schema_markup", "validators"}},
    {"AI Search", {"answer_engines", "emerging"}},
};

constexpr std::pair<std::string_view, std::string_view> PREFIX[] = {
    {"ON", "Content"},
    {"DU", "Content"},
    {"IM", "Content"},
    {"CO", "Content"},
    {"HT", "Content"},
    {"IN", "Indexability"},
    {"RE", "Indexability"},
    {"XM", "Indexability"},
    {"HR", "Indexability"},
    {"AM", "Indexability"},
    {"LI", "Internal & external links"},
    {"AC", "Accessibility"},
    {"PE", "Performance"},
    {"SE", "Security"},
    {"RI", "Structured Data"},
    {"TE", "Other"},
    {"OR", "Google Search Console"},
    {"UR", "Security"},
    {"MO", "Mobile"},
};

constexpr std::string_view NOT_IN_TAB_NAMES = "[]:*?/\\";

// The first n code points of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == n) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace

std::string category(const Json& check) {
  auto grp = check.find("grp");
  std::string group = grp != check.end() && grp->is_string() ? grp->get<std::string>() : "";
  for (const auto& t : TOPICS) {
    for (auto g : t.groups) {
      if (!g.empty() && g == group) return std::string(t.name);
    }
  }
  auto id = check.find("check_id");
  if (id == check.end() || !id->is_string()) {
    throw Error(
        "A check has neither a known group nor a check id, so it cannot be filed under "
        "a topic.");
  }
  std::string_view cid = id->get_ref<const std::string&>();
  std::string_view prefix = cid.substr(0, cid.find('-'));
  for (const auto& [p, topic] : PREFIX) {
    if (p == prefix) return std::string(topic);
  }
  return "Other";
}

std::string sheet_name(std::string_view check_id, std::string_view title,
                       std::set<std::string>& used) {
  std::string base = std::string(check_id) + " " + std::string(title);
  for (char& c : base) {
    if (NOT_IN_TAB_NAMES.find(c) != std::string_view::npos) c = ' ';
  }
  base = strip(base);
  std::string name = rstrip(first_chars(base, 31));
  std::string stem = rstrip(first_chars(base, 25));
  // A suffixed name that is itself taken moves on to the next free number.
  for (std::size_t n = used.size(); used.contains(lower(name)); ++n) {
    name = stem + " (" + std::to_string(n) + ")";
  }
  used.insert(lower(name));
  return name;
}

}  // namespace zelto::xlsx
