// The heading every deliverable files a check under (the client report,
// the workbooks, the findings summary), taken from one place: the category
// of the check's library entry, which dress() writes into the check record.
// An id the library does not know takes the category of its check group,
// else that of its id's prefix, else "Other".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "library.h"

namespace zelto::library {

// The library category of a check record (reads check_id and grp).
std::string category_of(const Json& check, const Library& lib = shared());
// The same as the deliverables name it ("Links" reads "Internal & External
// Links").
std::string category(const Json& check, const Library& lib = shared());
// How the deliverables name a library category.
std::string category_name(std::string_view category);
// The library's categories in its order, then "Other".
std::vector<std::string> category_order(const Library& lib = shared());

}  // namespace zelto::library
