// Repeated H2 headings (DU-001) and titles, descriptions and H1s shared by
// several pages (DU-004 to DU-007).
#include <algorithm>

#include "audit/base/key_groups.h"
#include "audit/base/streamed.h"
#include "core/text.h"
#include "facts_table.h"
#include "pages.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kHeadingLength = 60;
constexpr std::size_t kValueLength = 80;

std::string cut(std::string_view s, std::size_t n) {
  std::u32string w = to_u32(std::string(s));
  if (w.size() <= n) return std::string(s);
  return from_u32(std::u32string_view(w).substr(0, n));
}

// The first heading of keys that stands twice among them, nullptr when none.
const std::uint32_t* twice(std::span<const std::uint32_t> keys) {
  std::vector<std::uint32_t> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  for (const auto& k : keys) {
    auto [from, to] = std::equal_range(sorted.begin(), sorted.end(), k);
    if (to - from > 1) return &k;
  }
  return nullptr;
}

}  // namespace

Outcome du001(const Pages& pages, const FactsTable& F) {
  // Heading -> the number of pages it is on. A page's headings are counted
  // together, so the last page counted tells a repeat on the same page.
  const std::size_t n = pages.size();
  std::vector<std::uint32_t> on_pages(F.headings().size(), 0), last(F.headings().size(), 0);
  std::size_t judged = 0;
  for (std::size_t p = 0; p < n; ++p) {
    F.need(p);
    if (!F.has_doc(p)) continue;
    ++judged;
    for (std::uint32_t k : F.h2(p)) {
      if (last[k] != p + 1) ++on_pages[k];
      last[k] = static_cast<std::uint32_t>(p + 1);
    }
  }
  Final out{
      {}, static_cast<std::int64_t>(judged), static_cast<std::int64_t>(n - judged), "raw HTML"};
  // Most pages of a site can be found: the findings are held as a page
  // check holds its own, each a page position and one of the few texts.
  FindingLog found;
  // A heading twice on one page stands on that page; one also on others
  // stands on the pages that hold it: the heading's group, named once.
  constexpr std::uint32_t kNone = 0xffffffffu;
  std::vector<std::uint32_t> group_of(F.headings().size(), kNone);
  for (std::size_t p = 0; p < n; ++p) {
    if (!F.has_doc(p)) continue;
    const auto keys = F.h2(p);
    std::string evidence;
    if (const std::uint32_t* k = twice(keys)) {
      evidence = "H2 \"" + cut(F.headings().at(*k), kHeadingLength) + "\" twice on the page";
    } else {
      for (std::uint32_t k : keys) {
        const std::size_t m = on_pages[k];
        if (m > 1) {
          evidence = "H2 \"" + cut(F.headings().at(k), kHeadingLength) + "\" also on " +
                     std::to_string(m - 1) + " other HTML page" + (m == 2 ? "" : "s");
          if (group_of[k] == kNone) {
            group_of[k] = static_cast<std::uint32_t>(out.groups.size());
            out.groups.emplace_back();
          }
          break;
        }
      }
    }
    if (!evidence.empty()) found.add(pages.list(), pages.url(p), std::move(evidence), std::nullopt);
  }
  out.named = true;
  std::fill(last.begin(), last.end(), 0);
  for (std::size_t p = 0; p < n && !out.groups.empty(); ++p) {
    if (!F.has_doc(p)) continue;
    for (std::uint32_t k : F.h2(p)) {
      if (group_of[k] == kNone || last[k] == p + 1) continue;
      last[k] = static_cast<std::uint32_t>(p + 1);
      out.groups[group_of[k]].push_back(pages.url(p));
    }
  }
  return logged(std::move(out), std::move(found));  // pages met in address order, one finding each
}

Final shared(const Pages& pages, const FactsTable& F, const std::vector<bool>& later_page,
             KeyText key, const std::string& label) {
  const std::size_t n = pages.size();
  std::size_t later = 0;
  for (std::size_t p = 0; p < n; ++p) {
    if (later_page[p]) {
      ++later;
      continue;
    }
    F.need(p);
  }
  auto groups = key_groups(n, [&](std::uint32_t p) -> std::optional<std::string> {
    if (later_page[p]) return std::nullopt;
    std::string v = key(F, p);
    if (v.empty()) return std::nullopt;
    return v;
  });
  Final out{{},
            static_cast<std::int64_t>(n - later),
            0,
            "raw HTML (page 2 onwards of a paginated series left out)"};
  // Each finding stands on the pages that share its value: a page not read
  // touches only the group it would have joined or left.
  out.named = true;
  for (const auto& us : groups) {
    std::string e = label + " shared by " + std::to_string(us.size()) +
                    " HTML pages: " + cut(key(F, us.front()), kValueLength);
    std::vector<std::string>& group = out.groups.emplace_back();
    for (std::uint32_t p : us) {
      out.findings.push_back({pages.url(p), e, std::nullopt});
      group.push_back(pages.url(p));
    }
  }
  return out;
}

}  // namespace zelto::checks::duplicates
