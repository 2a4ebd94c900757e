// The state every rule of one run shares: the sampled pages, the field
// data and the basis line. The checks are judged page by page: each report
// is decompressed and parsed once, every check judges it, and it is let go
// before the next, so one report at a time is held.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

class Frame {
 public:
  explicit Frame(Crawl& c, std::vector<LighthouseRow> sampled);

  // One check for judge(): extra goes into the basis; reads are audits a
  // report must hold in usable form before the rule is asked. With
  // reads_where_present, only those of them that some audited report holds.
  struct Check {
    std::string id;
    PageRule rule;
    std::vector<std::string> reads;
    std::string extra;
    bool reads_where_present = false;
    // The rule reads field data: a page whose field data could not be read
    // and that the rule left unjudged is not checkable for that reason.
    bool field = false;
  };
  // Judges every check over the audited pages, in one walk of the reports.
  std::vector<std::pair<std::string, Final>> judge(const std::vector<Check>& checks);

  const Field& field() const { return field_; }
  // The pages whose field data could not be read (none kept from before).
  const std::set<std::string>& field_unread() const { return unread_; }
  const std::vector<std::string>& ok() const { return ok_; }
  const std::map<std::string, std::string>& families() const { return fam_; }
  std::string family(const std::string& url) const;
  // The audits of KEPT that a page's report holds, kept from judge()'s walk.
  const Json& audits(const std::string& url) const;
  const std::string& needs() const { return needs_; }
  std::int64_t rows() const { return static_cast<std::int64_t>(rows_.size()); }

 private:
  // What one check made of one page.
  struct PageResult {
    Answer answer;                           // unasked while a fixed read lacks
    std::vector<std::string> reads_lacking;  // reads not usable on the page
    std::vector<std::string> aids_lacking;   // the rule's audits not usable there
    std::vector<std::string> present;        // reads the page's report holds
  };
  Final settle(const Check& check, const std::vector<PageResult>& pages) const;

  Crawl& c_;
  std::vector<LighthouseRow> rows_;
  std::vector<std::string> ok_;
  std::map<std::string, std::string> fam_;
  Field field_;
  std::set<std::string> unread_;
  std::string unread_why_;  // why, as the basis says it
  std::string kept_note_;   // the job's word on field data kept from an earlier read
  std::map<std::string, Json> kept_;
  std::string needs_;
};

// The audits kept past the walk, for the WebMCP checks.
extern const std::vector<std::string> KEPT;

// The WebMCP checks, which walk the pages themselves.
void webmcp_checks(Frame& f, Results& out);

// The phrase EXPECT gives the check's title.
const std::string& phrase_of(const std::string& cid);

}  // namespace zelto::checks::lighthouse_group
