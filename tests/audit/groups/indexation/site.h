// A small stored crawl written straight into a run folder, and the audit
// driver running the built indexation group over it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "outcome_print.h"

namespace zelto::checks::indexation::testing {

namespace fs = std::filesystem;

struct Page {
  std::string url;
  std::string html;  // "" stores no body
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string redirect_to;
  std::string ctype = "text/html; charset=utf-8";
  std::optional<std::int64_t> size;  // the stored size, when not that of html
};

struct Site {
  std::vector<Page> pages;  // the start page first
  // Settings besides "start"; robots_txt and robots_status default to an
  // allow-all file fetched with 200 unless set here (nullopt leaves it out).
  std::map<std::string, std::optional<std::string>> settings;
  std::vector<std::tuple<std::string, std::string, std::string>> links;   // src, dst, rel
  std::vector<std::tuple<std::string, std::string, std::string>> ledger;  // url, state, reason
  std::vector<std::pair<std::string, std::string>> sitemap;               // url, sitemap
};

// Writes the crawl into a fresh folder and gives the folder.
fs::path write_site(const std::string& name, const Site& site);

// Every outcome of the group over the crawl in run, final.
std::map<std::string, Final> audit(const fs::path& run);

// The URLs of a check's findings.
std::vector<std::string> urls(const Final& f);

// The evidence of a check's finding on url; "" when the page has none.
std::string evidence_of(const Final& f, const std::string& url);

}  // namespace zelto::checks::indexation::testing
