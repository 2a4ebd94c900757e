// A page check's findings handed to the writer straight from the check's
// log, in the order its outcome would list them, so the site stage never
// holds a second copy of every finding as texts of their own.
//
//   if (auto s = stream_findings(outcome)) {
//     s->each([&](std::string_view url, std::string_view evidence,
//                 std::optional<std::string_view> severity) { ... });
//   }
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "audit/base/finding_log.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks {

struct StreamedFindings {
  // Fn(url, evidence, severity or nullopt: the check's own level).
  using Fn =
      std::function<void(std::string_view, std::string_view, std::optional<std::string_view>)>;
  // The outcome without its findings: judged, not checkable and needs.
  Final counts;
  std::size_t size = 0;
  // Gives every finding, in order; the texts live while this does.
  std::function<void(const Fn&)> each;
};

// The findings of o, when o is a page check's outcome not yet worked out
// that nothing but o holds; none otherwise (resolve o as ever). o is
// taken: it must not be resolved after.
std::optional<StreamedFindings> stream_findings(Outcome& o);

// The outcome of findings a check makes after the page pass, held as a
// page check holds its own and written from the log the same way: counts
// gives judged, not checkable and needs (its findings are not read).
Outcome logged(Final counts, FindingLog found);

}  // namespace zelto::checks
