// The answer engine group: what AI answer engines say about the audited
// site, read from what the DataForSEO source stored with the crawl (its
// "ai_answer" and "ai_overview" rows, its status settings and the probes of
// cited addresses). It only reads; every outcome is a review item.
//
//   TE-005 the answers name the brand        CO-004 ... and link to the site
//   CO-027 the other sites they cite          CO-041 contact facts the site lacks
//   TE-009 the passage a cited page gives     TE-024 subtopics the page leaves out
//   TE-053 cited addresses that are 404/410   CO-047 AI Overviews of tracked searches
//
// Choices where the rules leave room or would fail:
//  - An answer row lacking a field reads it as empty (text, prompt, engine)
//    or as an empty list (citations, found), rather than ending the run.
//  - An address whose host brackets do not pair up has no host name: it is
//    not on the site and counts under "None" among the other sites.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/base/group.h"
#include "core/json.h"
#include "core/regex.h"

namespace zelto::checks::answer_engines {

extern const Table EXPECT;
extern const Table SEVERITY;

Results run(Crawl& c);

// CO-047's outcome, given the source status of "dataforseo".
Final ai_overview(Crawl& c, bool ok, const std::string& why);

// An address without its "utm_" parameters, its query in one form; the
// DataForSEO writer cleans with the same rule, and cleaning is idempotent.
std::string clean(std::string_view u);

// The lower-case host name of an address (after the last "@", inside
// brackets or before the port); none when it has no host.
std::optional<std::string> host_name(std::string_view u);

// The values one run shares between its checks.
struct Intake {
  Crawl& c;
  std::vector<std::pair<std::string, Json>> ans;  // record key -> answer row
  std::string home, host, brand, start_host;
  std::optional<Regex> named;
  std::map<std::string, std::vector<const Json*>> by_engine;
  std::int64_t n = 0;
  std::string needs;
  // The site's cited pages: cited-address key -> the rows citing it, once
  // per citation (built by TE-009, read by TE-024 and TE-053).
  std::map<std::string, std::vector<const Json*>> cited;

  bool names(std::string_view t) const;
  bool mine(std::string_view u) const;
  bool mention(const Json& a) const;
  bool linked(const Json& a) const;
};

// Fields of a stored row: a text ("" when absent) and a list of texts.
std::string text_of(const Json& row, const char* field);
std::vector<std::string> list_of(const Json& row, const char* field);
// The words of a text: distinct runs of 4+ letters or digits, lower case,
// in order of first appearance.
std::vector<std::string> words_of(std::string_view text);

Final te005(const Intake& in);
Final co004(Intake& in);
Final co027(const Intake& in);
Final co041(Intake& in);
Final te009(Intake& in);
Final te024(Intake& in);
Final te053(Intake& in);

}  // namespace zelto::checks::answer_engines

// The address cleaner for other modules: the cleaned address with status 0,
// or the sentence of what failed with status 1; freed with std::free.
extern "C" char* zelto_answer_engines_clean(const char* url, int* status);
