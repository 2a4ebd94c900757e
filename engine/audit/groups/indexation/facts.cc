#include "facts.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_set>

#include "core/link_rel.h"
#include "core/text.h"
#include "frame.h"
#include "urls.h"

namespace zelto::checks::indexation {

const std::array<ResKind, 3> RES = {{
    {"img", "//img/@src", "Googlebot-Image"},
    {"js", "//script/@src", "Googlebot"},
    {"css", "//link[contains(translate(@rel,'STYLESHEET','stylesheet'),'stylesheet')]/@href",
     "Googlebot"},
}};

std::uint32_t name_hash(std::string_view name) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

bool has_id(const std::vector<std::uint32_t>& ids, std::uint32_t h) {
  auto it = std::lower_bound(ids.begin(), ids.end(), h);
  return it != ids.end() && *it == h;
}

std::vector<std::string> relnp(const Doc& d, std::string_view rel) {
  std::vector<std::string> out;
  for (const Node& link : d.root().xpath("//link[@rel][@href]")) {
    if (rel_has(link.get("rel"), rel)) out.push_back(link.get("href"));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> get_forms(const std::vector<Node>& forms,
                                                           const std::string& u,
                                                           const Resolver& resolve) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Node& form : forms) {
    std::string method = form.get("method");
    if (method.empty()) method = "get";
    if (lower(method) != "get") continue;
    std::string name;
    for (const Node& in : form.xpath(".//input[not(@type) or @type='text' or @type='search']")) {
      name = in.get("name");
      if (!name.empty()) break;
    }
    if (name.empty()) continue;
    std::string action = form.get("action");
    std::string target = action.empty() ? u : resolve(action);
    out.emplace_back(target.empty() ? u : target, name);
  }
  return out;
}

namespace {

// The page's internal resources of one kind that robots.txt keeps from the
// kind's agent, distinct and sorted.
std::vector<std::string> blocked_resources(Frame& r, const std::vector<std::string>& values,
                                           const ResKind& k, const Resolver& resolve) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    if (strip(v).empty()) continue;
    std::string x = resolve(v);
    if (x.empty() || std::find(out.begin(), out.end(), x) != out.end()) continue;
    if (r.c.internal(x) && !r.blocked(x, {std::string(k.agent)}).empty()) out.push_back(x);
  }
  std::sort(out.begin(), out.end());
  out.shrink_to_fit();
  return out;
}

// The start tag that the reading limit cuts in two on a page longer than
// the part the checks parse: the text from the part's last "<" when no ">"
// follows it; empty when the page is read whole or the cut falls between
// tags. A link written there ends where the reading stopped
// (href="#the-pyth"), so it names no target the page really links to.
std::string cut_tag(Crawl& c, const std::string& u) {
  if (!over_limit(c, u)) return "";
  auto body = c.raw(u);
  if (!body || body->size() <= kPageLimit) return "";
  std::string_view head = page_head(*body, c.encoding(u, *body));
  auto open = head.rfind('<');
  if (open == std::string_view::npos || head.find('>', open) != std::string_view::npos) return "";
  return std::string(head.substr(open));
}

}  // namespace

namespace {

// Where an attribute value written without quotes ends.
bool ends_bare_value(char ch) {
  return ch == ' ' || ch == '>' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

// The values of every `attr` (id= or name=) written in text, as name hashes
// into out: a quoted value whole, a bare one up to the space or ">" that
// ends it and up to each "/" in it (`<a name=top/>` names "top").
void add_attr_values(std::string_view text, std::string_view attr,
                     std::vector<std::uint32_t>& out) {
  for (std::size_t at = text.find(attr); at != std::string_view::npos;
       at = text.find(attr, at + 1)) {
    const std::size_t start = at + attr.size();
    if (start >= text.size()) break;
    const char q = text[start];
    if (q == '"' || q == '\'') {
      const std::size_t close = text.find(q, start + 1);
      if (close == std::string_view::npos || close == start + 1) continue;
      out.push_back(name_hash(text.substr(start + 1, close - start - 1)));
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !ends_bare_value(text[end])) {
      if (text[end] == '/' && end > start)
        out.push_back(name_hash(text.substr(start, end - start)));
      ++end;
    }
    if (end > start) out.push_back(name_hash(text.substr(start, end - start)));
  }
}

}  // namespace

std::vector<std::uint32_t> names_past_limit(Crawl& c, const std::string& u) {
  std::vector<std::uint32_t> out;
  if (!over_limit(c, u)) return out;
  auto body = c.raw(u);
  if (!body || body->size() <= kPageLimit) return out;
  const std::string_view rest = std::string_view(*body).substr(kPageLimit - kPageLimit / 64);
  for (std::string_view attr : {"id=", "name="}) add_attr_values(rest, attr, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  out.shrink_to_fit();
  return out;
}

Facts facts(Frame& r, const std::string& u, const Doc* d) {
  Crawl& c = r.c;
  Facts f;
  std::string lang = c.html_attr(u, "lang").value_or("");
  f.lang = lower(lang.substr(0, lang.find('-')));
  f.tagged = r.tags(u).tagged;
  if (!d) return f;
  f.tree = true;
  const Resolver& resolve = r.resolver(u, *d);
  auto resolved = [&](const std::string& v) -> std::optional<std::string> {
    std::string t = resolve(v);
    if (t.empty()) return std::nullopt;
    return t;
  };
  const Marks& m = r.marks(u, *d);
  for (std::size_t i = 0; i < RES.size(); ++i) {
    f.res[i] = blocked_resources(r, m.res[i], RES[i], resolve);
  }
  for (const auto& h : m.next) f.next.push_back(resolved(h));
  for (const auto& h : m.prev) f.prev.push_back(resolved(h));
  f.ids.reserve(m.ids.size());
  for (const auto& v : m.ids) f.ids.push_back(name_hash(v));
  std::sort(f.ids.begin(), f.ids.end());
  f.ids.erase(std::unique(f.ids.begin(), f.ids.end()), f.ids.end());
  f.ids.shrink_to_fit();

  const auto& hrefs = r.link_hrefs(u, *d);
  const auto& targets = r.link_targets(u, *d);
  const std::string cut = cut_tag(c, u);
  for (std::size_t i = 0; i < hrefs.size(); ++i) {
    std::string t = strip(hrefs[i]);
    if (!cut.empty() && !t.empty() && cut.find(t) != std::string::npos) continue;
    auto hash = t.find('#');
    if (hash == std::string::npos || t.starts_with("#!")) continue;
    std::string written = t.substr(hash + 1);
    written = written.substr(0, written.find(":~:"));
    std::string frag = pct_decode(written);
    if (frag.empty() || frag == "top" || frag.starts_with('!') || frag.starts_with('/')) continue;
    f.frags.push_back({t.starts_with('#'), written, targets[i]});
  }
  if (!f.next.empty() && f.next.front()) {
    const std::string& first = *f.next.front();
    f.next_linked = std::find(targets.begin(), targets.end(), first) != targets.end();
  }
  f.forms = get_forms(m.forms, u, resolve);
  return f;
}

namespace {

// Puts each HTML page's facts at the page's position; a page whose facts
// cannot be taken is left without, and the audit goes on.
class FactsPass : public PageVisitor {
 public:
  FactsPass(Run r, std::shared_ptr<FactsTable> out) : r_(std::move(r)), out_(std::move(out)) {}
  void page(Crawl& c, const std::string& url) override {
    auto at = r_->html_index(url);
    if (!at) return;
    try {
      auto d = c.doc(url);
      out_->put(*at, facts(*r_, url, d.get()));
    } catch (const std::exception&) {
      out_->clear(*at);
    }
  }

 private:
  Run r_;
  std::shared_ptr<FactsTable> out_;
};

}  // namespace

std::shared_ptr<FactsTable> collect_facts(const Run& r) {
  auto out = std::make_shared<FactsTable>(r->allhtml.size(), r->resp.table());
  auto pass = std::make_shared<FactsPass>(r, out);
  pass->set.share(r->c.page_set(r->allhtml));
  r->c.defer_or_run(pass);
  return out;
}

}  // namespace zelto::checks::indexation
