// The AI-facing conventions group: three checks over the site probes the
// crawl makes ("llms.txt", "markdown version", "agent manifest").
//
//   TE-032  llms.txt: a # title line, text, no server error
//   TE-015B the start page's Markdown version against its main text
//   TE-041  agent discovery manifests: valid JSON, advertised ones served
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::emerging_group {

extern const Table EXPECT;
extern const Table SEVERITY;

// Markdown to plain text: links and images to their bracket text, tags and
// bare addresses to a blank, markup characters removed.
std::string markdown_text(std::string_view md);
// Lower-cased words of four letters or more, and the two-character pieces
// of runs of Chinese, Japanese and Korean script.
std::set<std::string> tokens(std::string_view text);

// What the three checks share.
struct Frame {
  std::vector<Probe> probes;
  std::string home;           // the normalised start address, "" when none
  bool disallow_all = false;  // robots.txt could not be fetched
  std::vector<Probe> by(std::string_view purpose) const;
  Final none() const;
  Final nofetch() const;
};
// True for a non-empty list whose every row robots.txt refused.
bool blocked(const std::vector<Probe>& rows);
// The reason a failed probe stored (its purpose after the first colon,
// trimmed, "no answer" when empty), cut to 80 characters.
std::string failure_reason(const Probe& p);

Outcome llms_txt(const Frame& f);
Outcome markdown_version(Crawl& c, const Frame& f);
Outcome agent_manifests(Crawl& c, const Frame& f);

Results run(Crawl& c);

}  // namespace zelto::checks::emerging_group
