// The robots.txt parser (the Robots record) and the matcher.
//
// A group is a run of user-agent lines and the rules after it: a user-agent
// line starts a new group only when the last line that changed the state was
// an allow or disallow line. So
//   User-agent: a
//   Crawl-delay: 5
//   User-agent: b
//   Disallow: /x
// gives the rule to both a and b, while an empty "Disallow:" between them
// closes a's group.
//
// A group's rules live in one block that every token of the group points
// at; a token named again in the same group points at it once.
#include <algorithm>
#include <unordered_set>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/regex.h"
#include "core/text.h"
#include "reader.h"
#include "robots.h"

namespace zelto::robots {

const std::vector<std::pair<std::string, std::vector<std::string>>> TOKENS = {
    {"googlebot-image", {"googlebot-image", "googlebot"}},
    {"googlebot-video", {"googlebot-video", "googlebot"}},
    {"googlebot-news", {"googlebot-news", "googlebot"}},
};

namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_sitemap_word(const std::string& piece) {
  std::string word = lower(piece);
  while (!word.empty() && word.back() == ':') word.pop_back();
  return word == "sitemap" || word == "site-map";
}

// The path and query of an address, split as addresses are split everywhere
// in the crawler: leading C0 controls and spaces dropped, tabs and line
// breaks removed, scheme and authority taken off, fragment dropped. The
// query keeps its "?", so an empty query is told from none.
std::pair<std::string, std::string> path_and_query(std::string_view url) {
  std::size_t b = 0;
  while (b < url.size() && static_cast<unsigned char>(url[b]) <= 0x20) ++b;
  std::string text;
  for (char c : url.substr(b))
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
  std::string_view rest = text;
  auto colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(rest[0]))) {
    bool scheme = std::all_of(rest.begin(), rest.begin() + colon, [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    if (scheme) rest.remove_prefix(colon + 1);
  }
  if (rest.substr(0, 2) == "//") {
    auto end = rest.find_first_of("/?#", 2);
    std::string_view authority =
        rest.substr(2, end == std::string_view::npos ? rest.npos : end - 2);
    bool open = authority.find('[') != std::string_view::npos;
    bool close = authority.find(']') != std::string_view::npos;
    if (open != close) {
      throw ParseError("The address " + std::string(url) +
                       " has an unbalanced square bracket in its host; correct the address.");
    }
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  auto q = rest.find('?');
  if (q == std::string_view::npos) return {std::string(rest), ""};
  return {std::string(rest.substr(0, q)), std::string(rest.substr(q))};
}

bool continuation(std::string_view s, std::size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// Leading byte order marks, and one cut short (EF BB or EF with no valid
// continuation after it), removed from raw bytes.
std::string_view without_marks(std::string_view bytes) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  if (bytes.starts_with("\xEF\xBB") && !continuation(bytes, 2)) {
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xEF") && !continuation(bytes, 1)) {
    bytes.remove_prefix(1);
  }
  return bytes;
}

const Regex& absolute_sitemap() {
  static const Regex re(R"(^https?://[^/\s]+)", Regex::IGNORECASE);
  return re;
}

}  // namespace

std::size_t RuleList::size() const {
  std::size_t n = 0;
  for (const auto& block : blocks_) n += block->size();
  return n;
}

std::string strip_bom(std::string_view text) {
  std::string s = repair_utf8(without_marks(text));
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::size_t at = 0;
  while (s.compare(at, kBom.size(), kBom) == 0) at += kBom.size();
  return s.substr(at);
}

std::string product_token(std::string_view value) {
  std::string t = lower(strip(value));
  if (t == "*") return "*";
  if (!t.empty() && t[0] == '*' && t.size() > 1) {
    // "*" followed by white space (one code point of the strip set).
    std::string after = t.substr(1);
    if (lstrip(after).size() < after.size()) return "*";
  }
  std::size_t n = 0;
  while (n < t.size() && is_token_char(t[n])) ++n;
  return t.substr(0, n);
}

std::vector<std::string> sitemap_values(std::string_view val) {
  std::vector<std::string> pieces;
  for (auto& piece : split_whitespace(val))
    if (!piece.empty() && !is_sitemap_word(piece)) pieces.push_back(piece);
  if (pieces.size() < 2) return pieces;
  std::vector<std::string> out;
  for (auto& piece : pieces)
    if (absolute_sitemap().search(piece)) out.push_back(piece);
  return out;
}

Robots::Robots(std::string_view text, bool disallow_all_) : disallow_all(disallow_all_) {
  // Fills the record from the file's lines (see the top of this file for
  // where a group starts). A class local to this constructor has its access.
  class RecordReader : public LineHandler {
   public:
    explicit RecordReader(Robots& robots) : robots_(robots) {}

    void user_agent(int, std::string_view value) override {
      if (!pending_ || !block_) block_ = std::make_shared<RuleBlock>();
      auto& blocks = robots_.group_for_parse(product_token(value)).blocks_;
      if (blocks.empty() || blocks.back() != block_) blocks.push_back(block_);
      pending_ = true;
    }
    void allow(int n, std::string_view value) override { rule("allow", value, n); }
    void disallow(int n, std::string_view value) override { rule("disallow", value, n); }
    void sitemap(int, std::string_view value) override {
      for (auto& url : sitemap_values(value))
        if (listed_.insert(url).second) robots_.sitemaps.push_back(url);
    }
    void other(int, std::string_view, std::string_view, std::string_view) override {}

   private:
    void rule(const char* directive, std::string_view value, int line) {
      if (block_ && !value.empty()) {
        block_->push_back(
            Rule{directive, std::string(value), compile_rule(value), canon(value).size(), line});
      }
      pending_ = false;
    }

    Robots& robots_;
    std::shared_ptr<RuleBlock> block_;  // the group being read
    NameSet listed_;
    bool pending_ = true;
  };
  RecordReader reader(*this);
  read_lines(text, reader);
}

RuleList& Robots::group_for_parse(const std::string& token) {
  auto it = index_.find(token);
  if (it != index_.end()) return groups[it->second].second;
  index_.emplace(token, groups.size());
  groups.emplace_back(token, RuleList{});
  return groups.back().second;
}

const RuleList* Robots::group(std::string_view token) const {
  auto it = index_.find(std::string(token));
  return it == index_.end() ? nullptr : &groups[it->second].second;
}

Robots Robots::from_setting(std::optional<std::string_view> value) {
  std::string_view v = value.value_or("");
  static constexpr std::string_view kPrefix = "unavailable:";
  if (v.substr(0, kPrefix.size()) == kPrefix) return Robots("", true);
  return Robots(v);
}

const RuleList& Robots::rules_for(std::string_view ua) const {
  static const RuleList kNone;
  std::string t = product_token(ua);
  std::vector<std::string> candidates = {t};
  for (const auto& [key, tokens] : TOKENS)
    if (key == t) candidates = tokens;
  for (const auto& c : candidates) {
    if (c.empty() || c == "*") continue;
    if (const auto* rules = group(c)) return *rules;
  }
  if (const auto* star = group("*")) return *star;
  return kNone;
}

bool Robots::allowed(std::string_view url, std::string_view ua) const {
  if (disallow_all) return false;
  auto [path, query] = path_and_query(url);
  std::string text = match_text((path.empty() ? "/" : path) + query);
  std::size_t longest = 0;
  bool any = false, allow_at_longest = false;
  rules_for(ua).each([&](const Rule& rule) {
    if (!rule.pattern.match(text)) return;
    if (!any || rule.length > longest) {
      longest = rule.length;
      allow_at_longest = false;
    }
    any = true;
    if (rule.length == longest && rule.directive == "allow") allow_at_longest = true;
  });
  return !any || allow_at_longest;
}

const Rule* Robots::decide(std::string_view url, std::string_view ua) const {
  if (disallow_all) return nullptr;
  auto [path, query] = path_and_query(url);
  std::string text = match_text((path.empty() ? "/" : path) + query);
  const Rule* best = nullptr;
  rules_for(ua).each([&](const Rule& rule) {
    if (!rule.pattern.match(text)) return;
    if (!best || rule.length > best->length ||
        (rule.length == best->length && rule.directive == "allow" && best->directive != "allow")) {
      best = &rule;
    }
  });
  return best;
}

}  // namespace zelto::robots
