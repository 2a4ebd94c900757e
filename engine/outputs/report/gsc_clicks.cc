// GscClicks: each stored row's data parsed once and reduced to its clicks.
#include "gsc_clicks.h"

#include <functional>

#include "core/errors.h"
#include "core/json.h"
#include "outputs/pack/pack.h"
#include "report.h"

namespace zelto::report {

namespace {

// The clicks as the run pack reads a stored figure; the sentence for
// anything that is not a whole number in error.
std::int64_t clicks_of(const Json* v, std::string& error) {
  try {
    return pack::whole_figure(v);
  } catch (const Error& e) {
    error = e.what();
    return 0;
  }
}

Json data_of(const sql::Value& cell) {
  if (cell.is_null()) {
    throw Error(
        "A stored gsc page row has no data; the crawl database is damaged. Run the data source "
        "again.");
  }
  return loads(cell.as_text());
}

}  // namespace

GscClicks::GscClicks(sql::Db& db) {
  if (!pack::has(db, "source_rows")) return;
  auto each_row = [&](const std::function<void(const sql::Row&)>& fn) {
    try {
      db.each("SELECT key, data FROM source_rows WHERE source='gsc' AND kind='page'", {},
              [&](const sql::Row& r) {
                fn(r);
                return true;
              });
    } catch (const sql::DbError& e) {
      // A table without those columns holds no rows, as the run pack reads it.
      if (!pack::operational(e)) throw;
      keys_ = {};
      entries_.clear();
    }
  };
  each_row([&](const sql::Row& r) {
    std::uint32_t k = keys_.add(r[0].as_text());
    if (k == entries_.size()) entries_.emplace_back();
    Json data = data_of(r[1]);
    Entry e;
    e.truthy = is_set(&data);
    e.joins = data.is_object() && !data.empty();
    if (e.joins) {
      auto c = data.find("clicks");
      e.clicks = clicks_of(c == data.end() ? nullptr : &*c, e.error);
    }
    entries_[k] = std::move(e);
  });
  for (std::uint32_t k = 0; k < keys_.size(); ++k) {
    std::uint32_t at = loose_.add(pack::without_trailing_slashes(keys_.at(k)));
    if (at == loose_key_.size()) loose_key_.push_back(k);
    loose_key_[at] = k;
  }
}

std::optional<std::int64_t> GscClicks::of(const std::string& url) const {
  const Entry* e = nullptr;
  if (auto k = keys_.find(url); k && entries_[*k].truthy) e = &entries_[*k];
  if (!e) {
    if (auto at = loose_.find(pack::without_trailing_slashes(url))) e = &entries_[loose_key_[*at]];
  }
  if (!e || !e->joins) return std::nullopt;
  if (!e->error.empty()) throw Error(e->error);
  return e->clicks;
}

}  // namespace zelto::report
