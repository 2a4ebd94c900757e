// What the three stages of one log analysis hand on to each other.
#pragma once

#include <array>
#include <unordered_map>

#include "core/json.h"
#include "core/name_hash.h"
#include "logs.h"

namespace zelto::logs {

// An insertion-ordered map from text.
template <typename V>
struct Ordered {
  std::vector<std::pair<std::string, V>> items;
  NameMap<std::size_t> at;

  V& operator[](const std::string& key) {
    auto [it, fresh] = at.try_emplace(key, items.size());
    if (fresh) items.emplace_back(key, V{});
    return items[it->second].second;
  }
  const V* find(const std::string& key) const {
    auto it = at.find(key);
    return it == at.end() ? nullptr : &items[it->second].second;
  }
  std::size_t size() const { return items.size(); }
};

// A kept bot's request.
struct Row {
  std::string ip;
  double t = 0;
  std::string path;
  std::int64_t status = 0;
  std::string bot, operator_name;
};

// An address list that could not be read: its operator's requests are
// verified by its other lists alone (or by DNS), and the record says so.
struct UnreadList {
  std::string list, operator_name;
  bool missing = false;  // no copy on this computer (else a copy that does not read)
  std::string why;
};

// The crawl's facts and what reading the log found (the first stage).
struct Reading {
  double t0 = 0;
  std::string start, base, site_host;
  NameMap<std::int64_t> crawl_status;
  std::vector<std::string> html200;
  NameMap<std::int64_t> inl;
  std::int64_t lines = 0, bad = 0, dup = 0;
  std::string formats;
  std::vector<std::string> files;
  std::vector<std::string> notes;  // what the log reader skipped, a sentence each
  std::optional<double> first, last;
  std::map<std::string, std::int64_t> other;
  std::vector<Row> rows;
  // (address, operator) -> belongs to the operator
  std::map<std::pair<std::string, std::string>, bool> verdict;
  std::vector<UnreadList> unread;  // in LISTS order
};

// The sentence that names the unread lists, their operators and how to get
// the lists; "" when every list was read.
std::string unread_note(const std::vector<UnreadList>& unread);

Reading read_log(const std::filesystem::path& run, const std::filesystem::path& log,
                 const AnalysisOptions& options);

// A bot's figures (the second stage).
struct BotFigures {
  std::string name;
  std::int64_t verified = 0, not_verified = 0, refused_429 = 0, refused_403 = 0;
  Ordered<std::int64_t> answers, unverified_answers;
  std::optional<double> first, last, last_refused;
  NameMap<bool> urls;  // crawl URLs asked from a verified address
};

// A requested URL outside the crawl.
struct Asked {
  std::int64_t visits = 0;
  std::vector<std::string> bots;
  std::int64_t last = 0, status = 0;
  bool ok = false;
};

struct Figures {
  std::vector<BotFigures> bots;                                 // in keep() order
  std::map<std::string, Ordered<Ordered<std::int64_t>>> daily;  // day -> bot -> class -> n
  Ordered<double> first_seen;
  std::vector<std::pair<std::string, std::vector<double>>> visits_of;
  NameMap<std::size_t> visit_at;  // path -> its place in visits_of
  Ordered<Ordered<std::array<std::int64_t, 3>>> per_url;
  Ordered<Asked> asked;
};

Figures count_rows(const Reading& reading);

// The logs.json record (the third stage).
Json build_record(const std::filesystem::path& run, const std::filesystem::path& log,
                  const Reading& reading, const Figures& figures, bool use_dns);
Json summary_of(const Json& record);

}  // namespace zelto::logs
