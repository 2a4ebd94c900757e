// The contract between the audit driver and a check group module.
//
// A group is libchecks.<name>.so in the engine's app folder, exporting
//
//   extern "C" const zelto::checks::Group* zelto_check_group();
//
// which returns a record that lives as long as the module:
//   EXPECT    check id -> the phrase expected in the check's title; its
//             keys are the ids the group answers;
//   SEVERITY  check id -> default level ("fail", "review", "optional");
//   run       given the crawl context, check id -> outcome.
//
//   ZELTO_CHECK_GROUP(kGroup)   // defines the entry for a `const Group kGroup`
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks {

using Table = std::vector<std::pair<std::string, std::string>>;

struct Group {
  Table EXPECT;
  Table SEVERITY;
  std::function<Results(Crawl&)> run;
};

using GroupFunction = const Group* (*)();
inline constexpr const char* kGroupEntry = "zelto_check_group";

}  // namespace zelto::checks

#define ZELTO_CHECK_GROUP(group_record)                        \
  extern "C" const zelto::checks::Group* zelto_check_group() { \
    return &(group_record);                                    \
  }
