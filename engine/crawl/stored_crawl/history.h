// The crawl a check compares with: the newest earlier crawl of the same
// site that ended on its own.
//
//   if (auto p = history::previous(c)) ... p->run, p->settings, p->started_at
//
// The candidates are the other run folders beside the crawl's own. A crawl
// counts when its start address has the same host (a leading "www." left
// out, as the sites list files crawls) and port as this one's,
// it wrote its end (finished_at) without a stop sentence (stopped empty:
// not stopped by the user, the disk or the site), and it started before
// this crawl (any start time when this crawl has none). Each candidate is
// opened read-only and only its settings are read; a folder whose database
// is missing, locked or damaged cannot be told apart from another site's and
// is passed over. The caller opens the crawl it is given itself, and must
// treat a failure then (the store went away or is locked meanwhile) as
// "no earlier crawl".
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::checks {

class Crawl;

namespace history {

struct Previous {
  std::filesystem::path run;                    // the earlier run folder
  std::map<std::string, std::string> settings;  // its settings rows
  double started_at = 0;                        // its start, seconds since 1970
};

// The site an address belongs to for this lookup: its host in lower case,
// without a leading "www.", with ":" and the port when one is written; ""
// when it has none.
std::string site_of(std::string_view address);

// The newest earlier crawl of c's site that ended on its own, or nothing.
std::optional<Previous> previous(Crawl& c);

// The links of the pages c did not read, as a crawl of the same site last
// read them: for each HTML page whose fetch failed or that answered an
// error, the followed links (and redirect) of the newest earlier crawl
// that read it (answered 2xx or redirected), any crawl that started
// before c counting, ended or not. A failed page no earlier crawl read is
// `unjudged`: the pages it may link to are not known. A page that
// answered an error and was never read links to nothing (its answer is
// the server's error page). `read` lists the pages an earlier crawl read.
struct Link {
  std::string src, dst, rel;
};
struct LastLinks {
  std::vector<Link> links;
  std::vector<std::string> unjudged;  // in URL order
  std::vector<std::string> read;      // the pages an earlier crawl read, in URL order
};
LastLinks last_links(Crawl& c);

}  // namespace history
}  // namespace zelto::checks
