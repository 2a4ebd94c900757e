// robots.txt: the parser and rule record, the matcher, the fetch rules and
// the matcher's self-check, shared by the crawl, the checks and the outputs.
//
// Matching follows RFC 9309 §2.2.2–§2.2.3 (longest match wins, allow wins a
// tie, "*" and a final "$"), with these deliberate choices:
//  - group choice is exact on the product token; there is no prefix match
//    ("User-agent: Google" does not apply to Googlebot), and an empty or
//    "*bot" user-agent line is not the "*" group;
//  - googlebot-image/-video/-news fall back to the googlebot group only when
//    they have none of their own (TOKENS);
//  - paths, queries and rule values compare as octets in one canonical
//    percent-encoding (canon, RFC 9309 §2.2.2): escapes of unreserved
//    characters are decoded, every other escape stays, with upper-case hex,
//    and raw bytes outside the unreserved and reserved sets are encoded, so
//    "/ツ" and "/%E3%83%84" are the same rule while "/a%2Fb" is not "/a/b";
//    an escaped "%2A" or "%24" in a rule is a literal star or dollar sign;
//  - lines end at CR, LF or CR LF only; leading byte order marks, whole or
//    cut short, are dropped;
//  - a group's rules are held once and shared by every token it names, so
//    many user-agent lines over many rules cost their sum, not their product;
//  - a robots.txt that keeps answering 429 or 5xx, or cannot be reached,
//    disallows everything (RFC 9309 §2.3.1.4, and Google's reading of 429).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/http.h"
#include "core/name_hash.h"

namespace zelto::robots {

// Characters canon leaves unencoded besides the unreserved ones.
inline constexpr std::string_view SAFE = ":/?#[]@!$&'()*+,;=~";
// Prefix of a stored robots.txt text that means "everything disallowed".
inline constexpr std::string_view UNAVAILABLE = "unavailable: ";
inline constexpr int MAX_HOPS = 5;
inline constexpr int TRIES = 3;
inline const std::vector<double> WAITS = {2, 6};
inline constexpr double MAX_RETRY_AFTER = 60;
// The most of a robots.txt read (RFC 9309 §2.5 lets a crawler stop at
// 500 KiB, fetch_cut.h): a longer file is read that far, never further, and
// parsed up to the last line break in it.
inline constexpr std::size_t LONG_FILE_READ = 500 * 1024;
// Product tokens that obey another group when they have none of their own.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> TOKENS;

// A compiled rule value: literal segments between "*" wildcards, anchored at
// the end when the value ended in "$". Matching is from the first character.
class Pattern {
 public:
  bool match(std::string_view text) const;

 private:
  friend Pattern compile_rule(std::string_view path);
  std::vector<std::string> segments_;
  bool anchored_ = false;
};

// The canonical percent-encoding of a path, query or rule value.
std::string canon(std::string_view s);
// Compiles one rule value; never fails.
Pattern compile_rule(std::string_view path);
// What a path (and query) is matched as: its canonical form with a star or
// dollar sign encoded, since in an address they are never wildcards.
std::string match_text(std::string_view s);

struct Rule {
  std::string directive;  // "allow" or "disallow"
  std::string value;      // as written, comment removed, stripped
  Pattern pattern;
  std::size_t length = 0;  // length of canon(value), the rule's weight
  int line = 0;            // its line in the file, counted from 1
};

// The rules of one group, held once for every token its user-agent lines name.
using RuleBlock = std::vector<Rule>;

// The rules that apply to one token: the blocks of every group that named
// it, in file order.
class RuleList {
 public:
  template <class F>
  void each(F&& f) const {
    for (const auto& block : blocks_)
      for (const Rule& rule : *block) f(rule);
  }
  std::size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  friend class Robots;
  std::vector<std::shared_ptr<RuleBlock>> blocks_;
};

class Robots {
 public:
  // Parses robots.txt text (bytes; invalid UTF-8 becomes U+FFFD).
  explicit Robots(std::string_view text = "", bool disallow_all = false);
  // Rebuilds the record from the stored robots_txt setting.
  static Robots from_setting(std::optional<std::string_view> value);

  // The rules that apply to an agent (a product token or a whole user agent).
  const RuleList& rules_for(std::string_view ua) const;
  // True when the agent may fetch the address. Throws zelto::ParseError for
  // an address that cannot be split (unbalanced square brackets).
  bool allowed(std::string_view url, std::string_view ua) const;
  // The rule that decides it: the longest match, an allow rule on a tie,
  // else the first of that length; null when no rule matches (or the file
  // disallows everything). Throws as allowed() does.
  const Rule* decide(std::string_view url, std::string_view ua) const;

  // Product token to its rules, in order of first appearance.
  std::vector<std::pair<std::string, RuleList>> groups;
  std::vector<std::string> sitemaps;
  bool disallow_all = false;
  std::string final_url;

  const RuleList* group(std::string_view token) const;

 private:
  RuleList& group_for_parse(const std::string& token);
  NameMap<std::size_t> index_;
};

// Bytes decoded as UTF-8 (bad sequences to U+FFFD), leading byte order
// marks removed, whole or cut short.
std::string strip_bom(std::string_view text);
// "*", a token of a-z 0-9 _ -, or "" for a user-agent value or agent string.
std::string product_token(std::string_view value);
// The sitemap addresses of one sitemap line's value.
std::vector<std::string> sitemap_values(std::string_view val);

// What fetch gives: the status text, the text to store as robots_txt, and
// the rule record.
struct Fetched {
  std::string status;
  std::string text;
  Robots rules;
};

struct FetchOptions {
  http::Client* client = nullptr;  // null: fetch makes (and closes) its own
  double timeout = 20;
  int tries = TRIES;
  std::vector<double> waits = WAITS;
  std::function<void(double)> sleep;                // default: a real blocking sleep
  std::function<bool()> stop;                       // asked before each wait
  http::Headers headers;                            // when not empty, sent exactly as given
  std::size_t max_body = http::Request{}.max_body;  // never more than LONG_FILE_READ is read
};

// Reads one robots.txt with retries; every outcome becomes a result.
Fetched fetch(const std::string& url, const std::string& ua, const FetchOptions& options = {});
// The reason stored when a server's error answers last.
std::string reason_for(int code, int n = TRIES);

}  // namespace zelto::robots

// The self-check command: runs the built-in checks, prints the summary.
extern "C" int zelto_main(int argc, char** argv);
