// The second stage of a log analysis: one pass over the kept requests,
// counting each for its bot, its day, its path and, where the path is an
// address of the site, for that address in or outside the crawl.
#include <algorithm>
#include <cmath>
#include "core/name_hash.h"

#include "analysis.h"
#include "crawl/crawler/crawler.h"

namespace zelto::logs {
namespace {

// Turns the rows of one reading into a single Figures record. count_rows makes one slot per kept
// bot, sets aside the rows whose address is not proven for their operator, and hands the rest to
// count_verified. That function updates the bot's own figures and the tables shared by all bots in
// the same step, so the totals stay in line with each other.
std::string class_key(std::int64_t status) {
  return std::to_string(status / 100) + "xx";
}

bool refused(std::int64_t status) {
  return status == 429 || status == 403;
}

std::int64_t whole(double t) {
  return static_cast<std::int64_t>(std::floor(t));
}

// A slot that is empty or holds 0 counts as unset, so the first time replaces it; take_max keeps
// the same rule.
void take_min(std::optional<double>& slot, double t) {
  if (!slot || *slot == 0 || t < *slot) slot = t;
}
void take_max(std::optional<double>& slot, double t) {
  if (!slot || *slot == 0 || t > *slot) slot = t;
}

std::optional<std::string> url_key(const std::string& base, const std::string& path) {
  if (!path.starts_with("/")) return std::nullopt;
  auto normal = crawl::normalize(base + path);
  if (!normal || normal->empty()) return std::nullopt;
  return normal;
}

void count_verified(const Reading& reading, const Row& row, BotFigures& b, Figures& f) {
  ++b.verified;
  // Refusals get a key of their own here but only their class in the daily table: a 403 adds to
  // "403" in answers and to "4xx" for its day.
  ++b.answers[refused(row.status) ? std::to_string(row.status) : class_key(row.status)];
  ++f.daily[local_day(row.t)][row.bot][class_key(row.status)];
  if (auto* seen = f.first_seen.find(row.path); !seen || row.t < *seen)
    f.first_seen[row.path] = row.t;
  if (row.bot == "Googlebot") {
    // visit_at holds a path's index into visits_of, so visits_of keeps the paths in the order they
    // were first met.
    auto [it, fresh] = f.visit_at.try_emplace(row.path, f.visits_of.size());
    if (fresh) f.visits_of.emplace_back(row.path, std::vector<double>{});
    f.visits_of[it->second].second.push_back(row.t);
  }
  take_min(b.first, row.t);
  take_max(b.last, row.t);
  if (refused(row.status)) {
    ++(row.status == 429 ? b.refused_429 : b.refused_403);
    take_max(b.last_refused, row.t);
  }
  auto key = url_key(reading.base, row.path);
  if (!key) return;
  // An address outside the crawl is counted in asked and ends here, so b.urls and per_url hold
  // crawled addresses only.
  if (!reading.crawl_status.contains(*key)) {
    Asked& o = f.asked[*key];
    ++o.visits;
    if (std::find(o.bots.begin(), o.bots.end(), row.bot) == o.bots.end()) o.bots.push_back(row.bot);
    if (row.status == 200) o.ok = true;
    if (row.t >= static_cast<double>(o.last)) {
      o.last = whole(row.t);
      o.status = row.status;
    }
    return;
  }
  b.urls[*key] = true;
  // The three places are requests, refusals and the latest time in whole seconds.
  auto& triple = f.per_url[*key][row.bot];
  ++triple[0];
  if (refused(row.status)) ++triple[1];
  triple[2] = std::max(triple[2], whole(row.t));
}

}  // namespace

Figures count_rows(const Reading& reading) {
  Figures f;
  NameMap<std::size_t> bot_at;
  for (const auto& name : keep()) {
    bot_at[name] = f.bots.size();
    f.bots.push_back({.name = name});
  }
  for (const Row& row : reading.rows) {
    // The reference stays valid through count_verified because f.bots grows only in the loop
    // above.
    BotFigures& b = f.bots[bot_at.at(row.bot)];
    if (!reading.verdict.at({row.ip, row.operator_name})) {
      ++b.not_verified;
      ++b.unverified_answers[class_key(row.status)];
      continue;
    }
    count_verified(reading, row, b, f);
  }
  return f;
}

}  // namespace zelto::logs
