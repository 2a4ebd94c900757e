// The hash of every index that takes names from outside (member names of a
// JSON text, URLs, header and column names, page text): SipHash-2-4 under a
// 128-bit key drawn once per process from the system's random source.
//
// The standard library's std::hash of a string is a fixed function
// (libstdc++: MurmurHash64A with a fixed seed), so names sharing one hash
// value can be computed offline in bulk: 270,000 of them in a fifth of a
// second, and an index of them costs time in the square of their number
// (a JSON text of 10 MB read in 200 s instead of 0.2 s). A random seed
// alone would not bound that, for a function of that family has such
// collisions whatever its seed; a keyed pseudorandom function whose key
// the sender never sees does. SipHash is the one made for this, and
// OpenSSL's (EVP_MAC "SIPHASH") is used rather than a copy of it here.
//
//   NameMap<int> counts;  counts["/a"] += 1;   // as std::unordered_map
//   NameSet seen;  seen.insert(url);
//
// The hash differs from one process to the next: never store it, nor
// compare it across processes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zelto {

// The keyed hash of a name. Not noexcept on purpose: libstdc++ keeps each
// node's hash beside it only for a hasher that may throw or is marked
// slow, so a bucket's walk compares stored values instead of hashing each
// name it passes again.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};

template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;
// Indexes of views into text that outlives them.
template <class V>
using NameViewMap = std::unordered_map<std::string_view, V, NameHash>;
using NameViewSet = std::unordered_set<std::string_view, NameHash>;

}  // namespace zelto
