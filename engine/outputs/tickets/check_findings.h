// The findings of a ticket build read check by check, in the order they
// were written, through an index on their check: one check's findings are
// held at a time, and its tickets are made and their URL lists written
// before the next check is read.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page_templates.h"
#include "tickets.h"

namespace zelto::checks {
class Crawl;
}

namespace zelto::tickets {

// One ticket as made, with what its row in the tickets table needs.
struct Made {
  Ticket ticket;
  std::string severity;
};

// What every ticket of a build is made with, and the tickets made.
struct TicketRun {
  std::map<std::string, Definition> defs;
  RunValues values;
  Visitors visitors;
  std::filesystem::path stage;  // where the URL lists are written
  std::vector<Made> made;
};

// Reads the findings check by check and makes their tickets into
// run.made, in the order of their keys.
void finding_tickets(checks::Crawl& crawl, PageTemplates& p, TicketRun& run);

}  // namespace zelto::tickets
