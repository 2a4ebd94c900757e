// Small text helpers of the group: ASCII case, stripping, primary subtags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto::checks::hreflang {

std::string lower(std::string_view s);
std::string upper(std::string_view s);
std::string strip(std::string_view s);
// The code cut before its first "-", lower case ("en_GB" stays "en_gb").
std::string primary(std::string_view code);
bool is_xdefault(std::string_view code);
// Equal up to the case of ASCII letters.
bool same_letters(std::string_view a, std::string_view b);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// The first n characters (UTF-8 code points) of s.
std::string head(std::string_view s, std::size_t n);

}  // namespace zelto::checks::hreflang
