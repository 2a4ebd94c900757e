// Addresses as RFC 3986 reads them: the generic split (Appendix B, with
// "defined but empty" kept apart from "absent") and reference resolution
// (section 5.2), with nothing decoded, encoded or normalised beyond the
// removal of dot segments the RFC asks for.
//
//   resolve_reference("#top", "https://e.com/a/b?x")  -> "https://e.com/a/b?x#top"
//   resolve_reference("../c d", "https://e.com/a/b")  -> "https://e.com/c d"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto {

struct Reference {
  std::optional<std::string> scheme;  // as written
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The five parts of any text (every text splits).
Reference split_reference(std::string_view text);

// ref resolved against base. A ref with a scheme of its own comes back
// unchanged, and so does every ref when base is empty.
std::string resolve_reference(std::string_view ref, std::string_view base);

// A path with its "." and ".." segments worked out (RFC 3986 section
// 5.2.4), the path of an address or of a reference alike.
std::string remove_dot_segments(std::string_view path);

// The scheme of an address in lower case, or "" when it has none.
std::string scheme_of(std::string_view address);

}  // namespace zelto
