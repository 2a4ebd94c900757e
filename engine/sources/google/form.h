// Form encoding (application/x-www-form-urlencoded) as browsers and
// Google's endpoints use it: a space is "+", letters, digits and "_.-~"
// stay, every other byte is %XX.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::google {

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

// The query's parameters, the first value of each name; "+" and escapes
// decoded, empty values and pieces without "=" dropped.
std::map<std::string, std::string> form_decode(std::string_view query);

}  // namespace zelto::google
