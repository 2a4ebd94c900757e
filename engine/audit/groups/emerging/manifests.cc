// TE-041: agent discovery manifests (/.well-known/ard.json and the older
// /.well-known/ai-catalog.json): answered ones must be JSON, advertised ones
// (a robots.txt Agentmap line, a rel link on the start page) must be
// served, and a catalog only at the older address is named.
#include <algorithm>
#include <memory>

#include "core/json.h"
#include "core/regex.h"
#include "core/text.h"
#include "emerging.h"

namespace zelto::checks::emerging_group {

namespace {

// The static is compiled on the first call and reused. With the i and m flags the word matches in
// any case at a line's start, and group 1 is the run of non-space characters after the colon:
// "AgentMap: /ard.json now" gives "/ard.json".
const Regex& agent_map_pattern() {
  static const Regex rx(R"((?im)^\s*agentmap\s*:\s*(\S+))");
  return rx;
}

bool ascii_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

// Lowers the text but not the prefix, so the prefix must be passed in lower case.
bool starts_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// A manifest address that answered with a web page.
bool page(const Probe& p) {
  // A non-200 status is no page here, even with an HTML body; judge() therefore writes "answers
  // 404" plainly but "answers 200 with a web page".
  if (p.status != 200) return false;
  if (p.ctype.starts_with("text/html") || p.ctype.starts_with("application/xhtml")) return true;
  std::string_view b = p.body ? std::string_view(*p.body) : std::string_view();
  std::size_t i = 0;
  while (i < b.size() && ascii_space(b[i])) ++i;
  return starts_no_case(b.substr(i), "<!doctype") || starts_no_case(b.substr(i), "<html");
}

std::string after_last_slash(const std::string& url) {
  std::size_t at = url.rfind('/');
  return at == std::string::npos ? url : url.substr(at + 1);
}

bool has_finding(const std::vector<Finding>& bad, const std::string& url) {
  return std::any_of(bad.begin(), bad.end(), [&](const Finding& f) { return f.url == url; });
}

// Held by shared_ptr because the deferred step of agent_manifests() reads it after that function
// has returned. live must have one entry for each entry of man.
struct Manifests {
  std::vector<Probe> man;
  std::vector<bool> live;  // by position in man
  std::vector<Finding> bad;
  std::set<std::string> robots_said;
  std::string home;
};

// Starts from a copy of the findings made while reading the answers, then adds the
// advertised-but-not-served ones and the old-address one.
Final judge(const Manifests& m, const std::set<std::string>& rels) {
  std::vector<Finding> bad = m.bad;
  for (std::size_t i = 0; i < m.man.size(); ++i) {
    const Probe& p = m.man[i];
    const std::string name = after_last_slash(p.url);
    // "ai-catalog.json" becomes "ai-catalog", the rel value a link must carry to advertise that
    // file. A name without a dot is kept whole.
    const std::string rel = name.substr(0, name.find('.'));
    std::vector<std::string> how;
    for (const std::string& said : m.robots_said) {
      std::string s = said;
      while (!s.empty() && s.back() == '/') s.pop_back();
      // An Agentmap value may be a full address or a path, since its ending is what counts. The
      // break keeps the label from appearing twice when two lines name the same file.
      if (s.ends_with(name)) {
        how.push_back("robots.txt Agentmap");
        break;
      }
    }
    if (rels.count(rel)) how.push_back("rel=\"" + rel + "\" link");
    if (how.empty()) continue;
    const std::int64_t status = p.status.value_or(0);
    // A status of 0 means no answer, which is counted as failed further down. An address with a
    // finding, such as a 500 noted earlier, does not get a second one.
    if (m.live[i] || status <= 0 || has_finding(bad, p.url)) continue;
    std::string labels;
    for (const std::string& h : how) labels += (labels.empty() ? "" : ", ") + h;
    bad.push_back({p.url, "advertised (" + labels + ") but answers " + std::to_string(status) +
                              (page(p) ? " with a web page" : "")});
  }
  auto first_ending = [&](std::string_view tail) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < m.man.size(); ++i)
      if (m.man[i].url.ends_with(tail)) return i;
    return std::nullopt;
  };
  auto ard = first_ending("/ard.json"), cat = first_ending("/ai-catalog.json");
  // The newer address must have answered without being live. If its request failed, nobody knows
  // whether ard.json exists, so nothing is said.
  if (cat && m.live[*cat] && ard && !m.live[*ard] && m.man[*ard].status.value_or(0) > 0 &&
      !has_finding(bad, m.man[*cat].url)) {
    bad.push_back({m.man[*cat].url,
                   "a catalog only at ai-catalog.json: the ARD draft asks publishers to move to "
                   "/.well-known/ard.json"});
  }
  std::vector<std::string> failed;
  for (const Probe& p : m.man)
    if (p.status.value_or(0) <= 0) failed.push_back(after_last_slash(p.url));
  // With two addresses and one failed request this gives 1 judged and 1 not checkable.
  Final out{bad, static_cast<std::int64_t>(m.man.size() - failed.size()),
            static_cast<std::int64_t>(failed.size()), "agent manifests"};
  if (!failed.empty()) {
    std::string names;
    for (const std::string& n : failed) names += (names.empty() ? "" : ", ") + n;
    out.needs += " (" + std::to_string(failed.size()) +
                 " not asked or Zelto's request failed: " + names + ")";
  }
  return out;
}

}  // namespace

Outcome agent_manifests(Crawl& c, const Frame& f) {
  auto m = std::make_shared<Manifests>();
  m->man = f.by("agent manifest");
  if (m->man.empty()) return f.none();
  if (blocked(m->man)) return f.nofetch();
  m->home = f.home;
  // This pass runs to its end before live[i] is read below, and its order makes the positions
  // match man.
  for (const Probe& p : m->man) m->live.push_back(p.status == 200 && !page(p));
  for (std::size_t i = 0; i < m->man.size(); ++i) {
    if (!m->live[i]) continue;
    // Broken UTF-8 and leading byte order marks are taken out first, so that neither is reported
    // as bad JSON.
    std::string text = repair_utf8(m->man[i].body.value_or(""));
    while (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    try {
      // The parsed value is dropped; what matters is whether parsing throws.
      loads(text);
    } catch (const std::exception&) {
      m->bad.push_back({m->man[i].url, "agent manifest is not valid JSON"});
    }
  }
  for (const Probe& p : m->man) {
    // A server error is a finding even when nothing advertises the address, while a 404 becomes
    // one only in judge() if it is advertised.
    if (p.status.value_or(0) >= 500) {
      m->bad.push_back({p.url, "agent manifest answers " + std::to_string(*p.status)});
    }
  }
  for (const Match& x : agent_map_pattern().finditer(repair_utf8(c.setting("robots_txt")))) {
    m->robots_said.insert(x.group(1));
  }
  std::shared_ptr<PageMap<std::vector<std::string>>> L;
  // L stays null when the crawl has no answer for the start page, and the deferred step then works
  // with no rel values.
  if (!f.home.empty() && c.resp().count(f.home)) {
    L = c.collect<std::vector<std::string>>(
        [](const std::string&, const Doc* d) {
          std::vector<std::string> rels;
          if (!d) return rels;
          for (const Node& n : d->root().xpath("//link[@href]"))
            rels.push_back(lower(n.get("rel")));
          return rels;
        },
        {f.home});
  }
  // The link data exists only after the page pass, so the verdict waits for it. Capturing both
  // pointers by value keeps their data alive until then.
  return c.later([m, L]() -> Outcome {
    std::set<std::string> rels;
    if (L) {
      auto it = L->find(m->home);
      if (it != L->end()) {
        std::string joined;
        // One rel attribute can hold several values, and the space keeps neighbours apart:
        // "alternate" and "ard describedby" end as three entries.
        for (const std::string& r : it->second) joined += " " + r;
        for (const std::string& t : split_whitespace(joined)) rels.insert(t);
      }
    }
    return judge(*m, rels);
  });
}

}  // namespace zelto::checks::emerging_group
