// What the visitor behaviour checks share within one run: the analytics
// rows by page key, the pages judged and the evidence's number forms.
#pragma once

#include <map>
#include <string>

#include "audit/base/checks_base.h"
#include "audit/base/group.h"

namespace zelto::checks::clarity_group {

extern const Table EXPECT;
// Every id of EXPECT with its outcome, decided in this one call.
Results run(Crawl& c);

using Records = std::map<std::string, Json>;  // page key -> record, keys in code order

struct Frame {
  Crawl& c;
  std::string why, tail;
  long min = 0;
  Records pages;
};

// A row key of the analytics as the crawl keys its pages ("" for none).
std::string key(const std::string& u);
// The rows of one table of the source "clarity" by key; a later row wins.
Records rows(Crawl& c, const std::string& table);
double sess(const Json* record);
double number(const Json& record, const char* field);
// The crawl's status of an address, 0 when it holds none.
long status(Crawl& c, const std::string& url);
// 6 significant digits, as Python's "%g" writes them.
std::string short_number(double v);
// Rounded half to even, with comma digit groups.
std::string whole(double v);
Final outcome(std::vector<Finding> found, long judged, long not_checkable, std::string basis);

void ai_and_devices(Frame& f, Results& out);

}  // namespace zelto::checks::clarity_group
