// The crawl's comparison with an earlier crawl of the same site (--compare):
// the earlier crawl's responses are read once at the start, each fetched
// URL is held against them with the change alerts' page rules, and
// changes.json ({"compared_with", "changed": URL -> rules, "new": [URL]})
// is written whole at the end.
//
//   std::string why;
//   auto cmp = EarlierCrawl::open(earlier_run, out, resume, why);   // null: why says
//   std::string change = cmp->seen(url, record, emit);               // "new", "", "title;h1"
//   cmp->write(out);
//
// The rules come from libzelto_alerts.so, loaded by name from this module's
// own folder (the alerts module links the crawl, so the crawl cannot link
// it) through the table of page_rules.h. seen() may be called from several
// fetch threads.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "core/name_hash.h"
#include "page_rules.h"

namespace zelto::crawl {

class EarlierCrawl {
 public:
  using Emit = std::function<void(const std::string&)>;

  // The earlier crawl of `earlier` (a run folder), compared with the crawl
  // in `out`; on a resume the changes already found there are kept. Null
  // with the @NOCMP reason in `why` when there is nothing to compare with.
  static std::unique_ptr<EarlierCrawl> open(const std::filesystem::path& earlier,
                                            const std::filesystem::path& out, bool resume,
                                            std::string& why);

  // The change field of a fetched URL's @URL line: "new" when the earlier
  // crawl did not have it, else the fired rules joined by ";" (empty when
  // unchanged). Emits one @DIFF line per change and @CHG when a count moves.
  std::string seen(const std::string& url, const alerts::PageRecord& now, const Emit& emit);

  // changes.json in out, written whole through a temporary name.
  void write(const std::filesystem::path& out) const;

  std::size_t changed() const { return changed_.size(); }
  std::size_t added() const { return new_.size(); }
  const std::string& name() const { return name_; }

 private:
  EarlierCrawl() = default;
  const alerts::ChangeRules* rules_ = nullptr;
  std::string name_;
  NameMap<alerts::PageRecord> before_;
  Json changed_ = Json::object();  // URL -> [rules], in the order found
  Json new_ = Json::array();
  NameMap<bool> counted_new_;
  mutable std::mutex m_;
};

// A value as a field of a @DIFF line: text as is, numbers in decimal,
// absent as the empty field.
std::string diff_value(const Json& v);

}  // namespace zelto::crawl
