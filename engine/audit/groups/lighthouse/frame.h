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

// True when the audit is in the audits map and Lighthouse computed it.
bool usable(const Json& A, const std::string& aid);

// The phrase EXPECT gives the check's title.
const std::string& phrase_of(const std::string& cid);

}  // namespace zelto::checks::lighthouse_group
