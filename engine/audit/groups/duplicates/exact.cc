// Exact duplicates: technical duplicates (DU-002), pages with the same text
// (DU-003) and query parameters in another order (DU-012).
#include <algorithm>
#include <unordered_map>

#include "core/regex.h"
#include "core/text.h"
#include "crawl/crawler/address/url.h"
#include "duplicates.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kOthersLength = 120;
const Regex TRACKING("(utm_|gclid|fbclid|ref$|source$|sessionid|sid$)", Regex::IGNORECASE);
const std::string TECH_BASIS =
    "raw HTML (canonical, og:url, nonce and the page's own address left out)";

int hex_value(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return repair_utf8(out);
}

// Groups of members in first-met order, by a key.
template <typename Key>
class Groups {
 public:
  void add(const Key& k, const std::string& u) {
    auto [it, fresh] = at_.emplace(k, order_.size());
    if (fresh) order_.emplace_back();
    order_[it->second].push_back(u);
  }
  const std::vector<std::vector<std::string>>& lists() const { return order_; }

 private:
  std::map<Key, std::size_t> at_;
  std::vector<std::vector<std::string>> order_;
};

struct Parts {
  std::string authority, path, query;
};
Parts parts(const std::string& u) {
  try {
    auto s = crawl::split_url(u);
    return {s.authority, s.path, s.query};
  } catch (const Error&) {
    return {u, "", ""};
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query,
                                                            bool keep_empty) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(start, amp - start);
    start = amp + 1;
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    std::string name = decode(piece.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : decode(piece.substr(eq + 1));
    if (!keep_empty && value.empty()) continue;
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::string others(const std::vector<std::string>& members, const std::string& self) {
  std::string joined;
  bool first = true;
  for (const auto& m : members) {
    if (m == self) continue;
    joined += (first ? "" : ", ") + m;
    first = false;
  }
  std::u32string w = to_u32(joined);
  if (w.size() <= kOthersLength) return joined;
  return from_u32(std::u32string_view(w).substr(0, kOthersLength));
}

Final du002(Crawl& c, const FactsTable& F, const std::vector<std::string>& idx) {
  using Key = std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::string>>,
                         std::string>;
  Groups<Key> groups;
  for (const auto& u : idx) {
    const Facts& f = F.at(u);
    std::string print = f.tech ? hex_of(*f.tech) : "";
    if (print.empty()) {
      const Response* r = c.response(u);
      print = r ? r->body_hash.str() : "";
    }
    if (print.empty()) continue;
    Parts p = parts(u);
    std::string host = lower(p.authority);
    if (host.starts_with("www.")) host = host.substr(4);
    std::string path = lower(p.path);
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) path = "/";
    auto params = form_pairs(p.query, false);
    std::erase_if(params, [](const auto& kv) { return TRACKING.match(kv.first).has_value(); });
    std::sort(params.begin(), params.end());
    groups.add({host, path, params, print}, u);
  }
  Final out{{}, static_cast<std::int64_t>(idx.size()), 0, TECH_BASIS};
  for (const auto& us : groups.lists()) {
    if (us.size() < 2) continue;
    for (const auto& u : us)
      out.findings.push_back({u, "same content as " + others(us, u), std::nullopt});
  }
  return out;
}

Final du003(const FactsTable& F, const std::vector<std::string>& idx) {
  Groups<Print> groups;
  std::int64_t judged = 0;
  for (const auto& u : idx) {
    const Facts& f = F.at(u);
    if (!f.has_doc) continue;
    ++judged;
    if (f.words) groups.add(f.text, u);
  }
  Final out{{}, judged, static_cast<std::int64_t>(idx.size()) - judged, "raw HTML"};
  for (const auto& us : groups.lists()) {
    if (us.size() < 2) continue;
    std::string head = "same text as " + std::to_string(us.size() - 1) + " other HTML page" +
                       (us.size() == 2 ? "" : "s") + ": ";
    for (const auto& u : us) out.findings.push_back({u, head + others(us, u), std::nullopt});
  }
  return out;
}

Final du012(const std::vector<std::string>& idx) {
  using Key =
      std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::string>>>;
  Groups<Key> groups;
  for (const auto& u : idx) {
    Parts p = parts(u);
    auto params = form_pairs(p.query, true);
    if (params.size() < 2) continue;
    std::sort(params.begin(), params.end());
    groups.add({p.authority, p.path, params}, u);
  }
  Final out{{}, static_cast<std::int64_t>(idx.size()), 0, "URLs"};
  for (const auto& us : groups.lists()) {
    if (us.size() < 2) continue;
    for (const auto& u : us)
      out.findings.push_back(
          {u, "same parameters in another order as " + others(us, u), std::nullopt});
  }
  return out;
}

}  // namespace zelto::checks::duplicates
