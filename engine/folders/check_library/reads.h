// What each check of an audit read, page by page: the audit keeps, beside
// each check's findings, the pages of its scope it could not read, with the
// reason, in the crawl database's table checks_unread; every other page of
// its scope it read. A finding is new or fixed only on a page both crawls'
// checks read, and a check that could not read some of its pages is judged
// in part.
//
// One row a page not read (check id, url, reason, part), none for a page
// read, so a crawl whose checks read everything keeps an empty table:
//   check "*"    no check read the page (its fetch failed, it holds no
//                stored or parsable HTML, the audit never came to it),
//                except a check that flagged it: a flag is
//                always a reading (the checks that judge the fetch's answer
//                itself flag it)
//                A page that answered an error (4xx or 5xx) is kept so
//                too, reason "answer": its body is the server's error
//                page, read only by the checks that judge the answer.
//   url ""       the check as a whole: every page of it is unread, for the
//                reason given (its other pages were not all fetched; a
//                source it reads failed for the whole of it), or, reason
//                "only", it read only its pages of reason "read" (a check
//                over a sample, such as the inspected pages), or, reason
//                "named", its findings name the pages they stand on (a
//                check that judges a page by other pages: see BASIS_TABLE)
// Reasons: "fetch", "unreadable" (no stored or parsable page), "evidence"
// (the other pages it judges a page by were not all fetched), "source" (a
// source's part failed for the page), "only", "read". `part` names the
// source's part that failed, "<source>.<part>" with the source's word of
// failed_sources and its part's word ("gsc.inspection", "crux.pages",
// "ga4.ai", "dataforseo_ai.perplexity"), on a row of reason "source" and on
// an "only" row whose other pages that part's failure left unread; NULL on
// any other row.
//
// A crawl audited before the table was kept has no table: `kept()` is
// false, its pages whose fetch failed (urls.state 'failed') or that
// answered an error read as read by no check, every other page as read,
// and its readers keep their earlier rule (what the crawl reached).
//
// The pages a finding of a check marked "named" stands on besides its own,
// in findings_basis (basis.h): a row a group of pages, a finding on a url
// standing on every url of each group that holds it. A check whose
// findings stand on their own page alone (the orphan checks, whose link
// graph fills in a page not read with the links a crawl last read on it)
// keeps none.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "basis.h"
#include "core/sqlite.h"
#include "library.h"

namespace zelto::library {

inline constexpr std::string_view UNREAD_TABLE = "checks_unread";
inline constexpr std::string_view UNREAD_SCHEMA =
    "CREATE TABLE IF NOT EXISTS checks_unread(check_id TEXT NOT NULL, url TEXT NOT NULL, "
    "reason TEXT NOT NULL, part TEXT, PRIMARY KEY(check_id, url)) WITHOUT ROWID";
inline constexpr std::string_view EVERY_CHECK = "*";
inline constexpr std::string_view EVERY_PAGE = "";

namespace unread {
inline constexpr std::string_view FETCH = "fetch";
inline constexpr std::string_view UNREADABLE = "unreadable";
inline constexpr std::string_view EVIDENCE = "evidence";
inline constexpr std::string_view SOURCE = "source";
inline constexpr std::string_view ONLY = "only";
inline constexpr std::string_view READ = "read";
inline constexpr std::string_view ANSWER = "answer";
inline constexpr std::string_view NAMED = "named";
}  // namespace unread

// The pages of the crawl in `db` no check but those judging the answer
// read, for a crawl audited before the checks' readings were kept: those
// whose fetch failed and those that answered an error. The audit keeps
// the same as its rows of check "*".
std::set<std::string> pages_unanswered(sql::Db& db);

// The part of a source's part that failed ("gsc.inspection"), and its
// source word and part word back (empty words for a text that is none).
std::string source_part(std::string_view source, std::string_view part);
std::pair<std::string, std::string> words_of_part(std::string_view part);

class Reads {
 public:
  // Whether the audit kept what its checks read.
  bool kept() const { return kept_; }
  // Whether the check `id` (any id: an alias reads as its primary) read
  // `url`, asked of a page it did not flag. True on a crawl that kept none.
  bool read(const std::string& id, const std::string& url) const;
  // The pages no check read.
  const std::set<std::string>& unread_by_all() const { return all_; }
  // Whether the findings of the check `id` name the pages they stand on.
  bool named(const std::string& id) const;
  // The pages a finding of the check `id` on `url` stands on besides its
  // own (none for a check that did not name them).
  std::set<std::string> stands_on(const std::string& id, const std::string& url) const;
  // Whether the check `id` read `url` and every page its finding there
  // stands on, as `other` tells what it read (a finding of this crawl
  // asked of the other crawl's readings).
  bool read_basis(const std::string& id, const std::string& url, const Reads& other) const;
  // The checks judged in part for a source's part that failed: by primary
  // id, the parts ("gsc.inspection").
  std::map<std::string, std::set<std::string>> source_parts() const;
  // The checks that did not read some pages of their own (not counting the
  // pages no check read): by primary id, each reason (a source's part for
  // those it failed).
  std::map<std::string, std::set<std::string>> in_part() const;

  struct Check {
    bool only = false;   // it read its pages of reason "read" alone
    bool named = false;  // its findings name the pages they stand on
    std::map<std::string, std::vector<std::int64_t>> in_groups;  // page -> its groups
    std::map<std::int64_t, std::vector<std::string>> groups;     // group -> its pages
    std::string every;            // why it read none of its pages, "" when it read some
    std::set<std::string> was;    // the pages it read, when `only`
    std::set<std::string> parts;  // the source parts that failed for it
    std::map<std::string, std::string> unread;  // page -> reason (its part for a source's)
  };
  // What the audit kept of the check `id` (any id: an alias reads as its
  // primary), null for a check it kept nothing of (it read every page).
  const Check* check(const std::string& id) const;

 private:
  friend Reads reads_of(sql::Db& db, const Library& lib);
  bool kept_ = false;
  const Library* lib_ = nullptr;
  std::set<std::string> all_;
  std::map<std::string, Check> checks_;
};

// What the checks of the crawl in `db` read, as its audit kept it.
Reads reads_of(sql::Db& db, const Library& lib = shared());

}  // namespace zelto::library
