// What the Bing checks share: the AI Performance exports of Bing Webmaster
// Tools the Bing source stored (cited pages, grounding queries, topics and
// days, every cell text), the reader of numbers in their cells and the
// daily citation series.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connected.h"

namespace zelto::checks::connected {

using Rows = std::vector<std::pair<std::string, Json>>;

struct Bing {
  Rows pages, queries, topics, days_rows;  // ai_page, ai_query, ai_topic, ai_day
  // (date, citations) of every day whose date and count read, ascending.
  std::vector<std::pair<std::chrono::sys_days, double>> days;
  bool dates_unread = false;  // the day export has rows but no readable dates
};

// The first of the columns holding a plain decimal number (thousands
// commas and a trailing % allowed); nothing for empty, ranges, words,
// infinities and NaN.
std::optional<double> num(const Json& row, std::initializer_list<const char*> columns);
// Each non-empty text to its date, all read in the first layout that
// reads every one of them; empty when none does.
std::map<std::string, std::chrono::sys_days> day_of(const std::vector<std::string>& keys);
// The outcome of a check whose export was not added.
Final missing(const std::string& what);

void citations(Frame& f, const Bing& b);
void queries_and_topics(Frame& f, const Bing& b);

}  // namespace zelto::checks::connected
