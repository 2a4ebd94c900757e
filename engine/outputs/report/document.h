// The writers of the report's parts, in document order; each returns its
// fragment of the document.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "facts.h"
#include "report.h"

namespace zelto::report {

std::string head(const Facts& f);
std::string cover(const Json& d, const Json& spec, const Facts& f, const std::string& today);
std::string summary_section(const Json& d, const Json& spec, const Facts& f);
std::string flags_section(const Facts& f);
std::string all_flags_section(const Facts& f);
std::string changes_section(const Json& d);
// unmeasured: what the report leaves out for want of data (aivis_unmeasured).
std::string method_section(const Json& d, const Facts& f, const std::string& today,
                           const std::vector<std::string>& unmeasured = {});

}  // namespace zelto::report
