// The state every rule of one run shares: the sampled pages, their reports
// (each decompressed and parsed once), the field data and the basis line.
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

  // Judges one check over the audited pages; extra goes into the basis,
  // reads are audits a report must hold in usable form before fn is asked.
  Final each(const std::string& cid, const PageRule& rule, const std::string& extra = "",
             const std::vector<std::string>& reads = {});

  const Field& field() const { return field_; }
  const std::vector<std::string>& ok() const { return ok_; }
  const std::map<std::string, std::string>& families() const { return fam_; }
  std::string family(const std::string& url) const;
  // The audits map of a page's report; an empty object when it has none.
  const Json& audits(const std::string& url);
  const std::string& needs() const { return needs_; }
  std::int64_t rows() const { return static_cast<std::int64_t>(rows_.size()); }

 private:
  const Json& report(const std::string& url);

  Crawl& c_;
  std::vector<LighthouseRow> rows_;
  std::vector<std::string> ok_;
  std::map<std::string, std::string> fam_;
  Field field_;
  std::map<std::string, Json> reports_;
  std::string needs_;
};

// The WebMCP checks, which walk the pages themselves.
void webmcp_checks(Frame& f, Results& out);

// The phrase EXPECT gives the check's title.
const std::string& phrase_of(const std::string& cid);

}  // namespace zelto::checks::lighthouse_group
