// The record of the "@ACCT" line: one row of 14 keys per URL kind that has
// URLs, in report order.
#include "acct.h"
#include "classify.h"
#include "core/clock.h"

namespace zelto::acct {

// Reads the counters for the kinds in ORDER and also moves the baseline: the copy into was_ at the
// end means a second call with no URLs added in between gives 0 for each "new".
Json Acct::report(const Counter& queued) {
  Json rows = Json::array();
  for (const auto& b : ORDER) {
    std::int64_t count = n_.get(b);
    if (count == 0) continue;
    Json row = Json::object();
    row["b"] = b;
    row["n"] = count;
    row["got"] = got_.get(b);
    row["q"] = queued.get(b);
    // Growth since the previous report, never below 0: 120 then and 150 now gives 30, 150 then and
    // 140 now gives 0.
    row["new"] = std::max<std::int64_t>(0, count - was_.get(b));
    const Counter& subs = sub_[b];
    Json top = Json::array();
    for (const auto& [s, c] : subs.most_common(6)) {
      auto it = subex_.find({b, s});
      top.push_back(Json::array({s, c, it == subex_.end() ? std::string() : it->second}));
    }
    row["subs"] = top;
    // Unsigned sizes, so the subtraction runs only above 6: nine subs give 3 more.
    row["more"] = static_cast<std::int64_t>(subs.size() > 6 ? subs.size() - 6 : 0);
    Json src = Json::array();
    const Counter& sources = src_[b];
    for (const Shape& s : shapes(sources)) {
      // shapes() sorts by URL count, largest first, so stopping at three keeps the biggest.
      if (src.size() == 3) break;
      src.push_back(Json::array({s.shape, s.urls, s.pages, s.example}));
    }
    row["src"] = src;
    std::int64_t pages = 0;
    // The three reserved keys are not page addresses and do not count as pages.
    for (const auto& [key, c] : sources.items())
      if (key != "sitemap" && key != "section" && key != "watch") ++pages;
    row["pages"] = pages;
    row["ex"] = ex_[b];
    Json out = Json::object();
    for (const auto& [k, v] : out_[b].items())
      if (v != 0) out[k] = v;
    row["out"] = out;
    row["depth"] = depth_.get(b);
    auto f = first_.find(b);
    row["first"] = f == first_.end() ? Json(0) : Json(f->second);
    std::int64_t copies = relc_.get(b);
    row["rel"] =
        copies ? Json::array({copies, static_cast<std::int64_t>(relf_[b].size())}) : Json(nullptr);
    rows.push_back(row);
  }
  Json record = Json::object();
  record["total"] = n_.total();
  record["at"] = now();
  record["rows"] = rows;
  was_ = n_;
  return record;
}

}  // namespace zelto::acct
