// The page facts: what the group's site-level checks later compare across
// pages, taken from each HTML page in the page pass and kept until the
// audit ends (packed, see facts_table.h), so only what those checks read,
// small: fragment target names as CRC-32 values in a sorted array, one
// boolean for link targets, and of the page's images, scripts and style
// sheets only those robots.txt keeps from the agent that fetches them (all
// the blocked-resource checks report), not every resource the page names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::indexation {

struct Frame;

struct Frag {
  bool bare = false;     // the href, as written and trimmed, starts with "#"
  std::string fragment;  // as written, cut at ":~:"
  std::string target;    // the resolved link target, "" when none
};

// A resource kind: what names it in a page and the agent that fetches it.
struct ResKind {
  std::string_view kind;
  std::string_view xpath;
  std::string_view agent;
};
// img, js and css, in that order.
extern const std::array<ResKind, 3> RES;

struct Facts {
  std::string lang;     // html lang up to its first "-", lower case
  bool tagged = false;  // an analytics id stands in the raw HTML
  bool tree = false;    // taken from a parsed document; the fields below only then
  // Per kind of RES: the page's distinct internal resource URLs of that
  // kind that robots.txt disallows for the kind's agent, sorted.
  std::array<std::vector<std::string>, 3> res;
  std::vector<std::optional<std::string>> next, prev;  // rel=next/prev targets
  std::vector<std::uint32_t> ids;                      // CRC-32 of every id and a@name, sorted
  std::vector<Frag> frags;                             // links with a usable fragment
  // Whether an <a> links the first rel=next target (when that resolves).
  bool next_linked = false;
  std::vector<std::pair<std::string, std::string>> forms;  // GET forms: (target, first field)
};

// The CRC-32 (zlib, starting value 0) of a name's UTF-8 bytes.
std::uint32_t name_hash(std::string_view name);
bool has_id(const std::vector<std::uint32_t>& ids, std::uint32_t h);
// The href values, as written, of the link elements whose rel holds the
// token rel ("next" or "prev"; "previous" is "prev").
std::vector<std::string> relnp(const Doc& d, std::string_view rel);
// The page's GET forms with a named text field: (the action resolved
// against the page's base, the page itself when it names none or none
// resolves; the first such name).
std::vector<std::pair<std::string, std::string>> get_forms(const std::vector<Node>& forms,
                                                           const std::string& u,
                                                           const Resolver& resolve);
// The links of the start tag that the reading limit cuts are left out of
// frags: only what the page really says is judged.
Facts facts(Frame& r, const std::string& u, const Doc* d);
// The ids and a@name values (their name hashes, sorted, each once) that the
// stored body of u, longer than the part the checks parse, names past (or
// just before) the cut: elements the limit kept from the parsed tree, not
// ones the page lacks. Empty for a page read whole. One pass over the body.
std::vector<std::uint32_t> names_past_limit(Crawl& c, const std::string& u);

}  // namespace zelto::checks::indexation
