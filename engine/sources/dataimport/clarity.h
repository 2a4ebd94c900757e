// The two header tests that recognise Microsoft Clarity's exports: a flat
// export of metrics by page, and a table of pages cited in AI answers.
// Headers are compared reduced to their letters ("Dead clicks" ->
// "deadclicks"). The behaviour analytics module converts these tables.
#pragma once

#include <string>
#include <vector>

namespace zelto::dataimport::clarity {

bool is_flat(const std::vector<std::string>& headers);
bool is_cited(const std::vector<std::string>& headers);

}  // namespace zelto::dataimport::clarity
