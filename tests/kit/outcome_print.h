// The checks' findings and final outcomes as text in test failures
// (GoogleTest finds PrintTo beside the type): a failing comparison says
// what differed, not the object's bytes. Included by the kit and fixture
// headers of the tests that compare outcomes.
#pragma once

#include <cstddef>
#include <ostream>

#include "crawl/stored_crawl/outcome.h"

namespace zelto::checks {

inline void PrintTo(const Finding& f, std::ostream* os) {
  *os << "{" << f.url << " | " << f.evidence;
  if (f.severity) *os << " | " << *f.severity;
  *os << "}";
}

inline void PrintTo(const Final& f, std::ostream* os) {
  *os << "Final{findings " << f.findings.size() << " [";
  for (std::size_t i = 0; i < f.findings.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(f.findings[i], os);
  }
  *os << "], judged " << f.judged << ", not checkable " << f.not_checkable << ", needs \""
      << f.needs << "\"}";
}

}  // namespace zelto::checks
