// A crawl or site word from the command line turned into one stored crawl:
// a crawl's own name first, else the site's host (scheme, path, letter case
// and one "www." set aside), picking the site's newest crawl of the whole
// site (kind "crawl") that ended whole, in the engine host's order (newest
// first): a crawl that did not (stopped early, cut off, ended by its URL
// limit, fetching nothing, without its checks, still running) is read only
// when it is named, or when the site has no other.
#include <algorithm>

#include "commands.h"
#include "core/site.h"
#include "core/text.h"

namespace zelto::cli {

std::string site_key(const std::string& ref) {
  return site_of(ref).key();
}

namespace {

// Whether the crawl read did not end whole, and the site's crawls begun
// after it that were passed over, each in the run list's words: ", which
// did not end", "; the newer crawl RUN reached its URL limit of 4 pages,
// with 15 URLs never fetched", "; the newer crawl RUN gave up rendering 3
// of the 60 pages it tried: ..." and, of a crawl of part of the site, "; the
// newer watch crawl RUN covers only part of the site".
std::string passed_over_note(const Json& crawls, const Json& picked) {
  const std::string host = picked.value("host", std::string());
  const double at = picked.value("started_at", Json(0)).is_number()
                        ? picked.value("started_at", Json(0)).get<double>()
                        : 0;
  const std::string cut = not_whole_words(picked);
  std::string note = cut.empty() ? "" : ", which " + cut;
  for (const Json& c : crawls) {
    if (c.value("host", std::string()) != host) continue;
    const Json began = c.value("started_at", Json(0));
    if (!began.is_number() || began.get<double>() <= at) continue;
    const std::string kind = c.value("kind", std::string());
    const std::string words = not_whole_words(c);
    if (words.empty() || kind == "import" || c.value("state", std::string()) == "damaged") continue;
    const std::string run = terminal_safe(n(c.value("run", Json(nullptr))));
    note += "; the newer " + (kind == "crawl" ? std::string() : terminal_safe(kind) + " ") +
            "crawl " + run + " " + words;
  }
  return note;
}

}  // namespace

Json resolve(const std::string& ref) {
  bool exact = false;
  const Json crawls = all_crawls();
  Json picked = pick_crawl(crawls, ref, &exact);
  if (picked.is_null()) {
    die("no crawl or site named " + ref + " on this machine; `zelto sites` lists them");
  }
  if (picked.value("state", std::string()) == "damaged")
    die(terminal_safe(picked.value("damaged", std::string())));
  // Said on every standard error, a CI log's too: which crawl a site word
  // was taken to mean, and which newer ones it passed over.
  if (!exact) {
    err_line("(reading " + terminal_safe(n(picked.value("label", Json(nullptr)))) + ", " +
             terminal_safe(n(picked.value("run", Json(nullptr)))) +
             passed_over_note(crawls, picked) + ")");
  }
  return picked;
}

}  // namespace zelto::cli
