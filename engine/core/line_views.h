// The lines of a text as views into it, for reading the start of a large
// text without copying it.
#pragma once

#include <string_view>
#include <vector>

namespace zelto {

// The lines str.splitlines gives (breaks at \n, \r, \r\n, \v, \f, \x1c,
// \x1d, \x1e, \x85, U+2028 and U+2029), without their ends: nothing copied.
std::vector<std::string_view> splitline_views(std::string_view text);

}  // namespace zelto
