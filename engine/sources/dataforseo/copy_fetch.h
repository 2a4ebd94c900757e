// One page of another site read for the copies check: a GET over http or
// https whose every hop is asked only at public addresses, the resolved
// address pinned so the name cannot change between the test and the
// request.
#pragma once

#include <optional>
#include <string>

#include "dataforseo.h"

namespace zelto::dataforseo {

inline constexpr double COPY_WAIT = 20;               // seconds a connect or a wait for data
inline constexpr std::size_t COPY_BYTES = 2'000'000;  // of a body, read at most
inline constexpr int COPY_HOPS = 5;                   // redirects followed

struct CopyPage {
  std::string body, robots, content_type;
};

// The page at `url` after its redirects when it answered 200 to 299;
// nullopt for every failure (a refused address among them).
std::optional<CopyPage> fetch_copy(const std::string& url);

}  // namespace zelto::dataforseo
