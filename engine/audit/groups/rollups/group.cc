// The roll-up checks' table and run.
#include "rollups.h"

namespace zelto::checks::rollups_group {

const Table EXPECT = {{"LI-021", "orphaned"},
                      {"SE-019", "SNI"},
                      {"TE-006B", "server HTML"},
                      {"TE-018B", "shared with another page"}};

Results run(Crawl& c) {
  Results out;
  out.emplace_back("TE-018B", titles_h1s(c));
  out.emplace_back("TE-006B", server_text(c));
  out.emplace_back("LI-021", orphans(c));
  out.emplace_back("SE-019", sni(c));
  return out;
}

namespace {
const Group kGroup{EXPECT, {{"TE-006B", "review"}}, run};
}  // namespace

}  // namespace zelto::checks::rollups_group

ZELTO_CHECK_GROUP(zelto::checks::rollups_group::kGroup)
