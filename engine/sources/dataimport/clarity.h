// The two header tests that recognise Microsoft Clarity's exports: a flat
// export of metrics by page, and a table of pages cited in AI answers.
// Headers are compared reduced to their letters ("Dead clicks" ->
// "deadclicks"). Converting these tables is the behaviour analytics
// module's work, which this engine does not have yet.
#pragma once

#include <string>
#include <vector>

namespace zelto::dataimport::clarity {

bool is_flat(const std::vector<std::string>& headers);
bool is_cited(const std::vector<std::string>& headers);

}  // namespace zelto::dataimport::clarity
