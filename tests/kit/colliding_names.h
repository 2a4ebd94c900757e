// Names built to share one value of libstdc++'s std::hash of a string, as
// a hostile sender makes them offline. That hash (std::_Hash_bytes, a
// MurmurHash64A with the fixed seed 0xc70f6907) takes the text 8 bytes at
// a time into a state, h = (h ^ mix(block)) * M, and every step can be run
// backwards. So from a state and one 16-byte piece a1 a2 one finds other
// pieces b1 b2 that leave the same state: pick b1, solve for b2, and keep
// it when its bytes are all letters and digits. k stages of m such pieces
// each, one after the other, give m^k names of one length that all end in
// the same state, so all share one hash value (the length is mixed in
// first, the rest of the text after the stages is the same for all).
//
//   colliding_names("https://a.test/p/", 5000, ".html")
//     -> 5,000 distinct addresses of one length and one std::hash value
//
// ordinary_names gives as many names of the same length and shape whose
// hash values differ, for the same reads to be measured against.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::testkit {

namespace collide {

constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t kSeed = 0xc70f6907ULL;
constexpr std::size_t kPieceBytes = 16;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The inverse of kMul modulo 2^64 (Newton's iteration; kMul is odd).
constexpr std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}
constexpr std::uint64_t kMulInverse = inverse(kMul);
static_assert(kMul * kMulInverse == 1);

// v ^ (v >> 47) is its own inverse: 47 + 47 > 64.
constexpr std::uint64_t shift_mix(std::uint64_t v) {
  return v ^ (v >> 47);
}
constexpr std::uint64_t mix(std::uint64_t block) {
  return shift_mix(block * kMul) * kMul;
}
constexpr std::uint64_t unmix(std::uint64_t mixed) {
  return shift_mix(mixed * kMulInverse) * kMulInverse;
}

inline std::uint64_t load(std::string_view eight) {
  std::uint64_t v = 0;
  std::memcpy(&v, eight.data(), 8);  // little-endian, as libstdc++ loads
  return v;
}
inline std::string store(std::uint64_t v) {
  std::string out(8, '\0');
  std::memcpy(out.data(), &v, 8);
  return out;
}
inline bool plain(std::string_view bytes) {
  return bytes.find_first_not_of(kAlphabet) == std::string_view::npos;
}
inline std::uint64_t step(std::uint64_t state, std::string_view block) {
  return (state ^ mix(load(block))) * kMul;
}

// `m` different 16-byte pieces of letters and digits that each take
// `state` to one same state.
inline std::vector<std::string> equal_pieces(std::uint64_t state, std::size_t m,
                                             std::mt19937_64& rng) {
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  auto random_block = [&] {
    std::string b(8, 'a');
    for (char& c : b) c = kAlphabet[pick(rng)];
    return b;
  };
  std::vector<std::string> pieces = {random_block() + random_block()};
  const std::string& a = pieces.front();
  const std::uint64_t after = step(step(state, a.substr(0, 8)), a.substr(8));
  while (pieces.size() < m) {
    const std::string b1 = random_block();
    // (state ^ mix(b1)) * M ^ mix(b2) must equal after * M^-1.
    const std::uint64_t wanted = (after * kMulInverse) ^ step(state, b1);
    const std::string b2 = store(unmix(wanted));
    if (plain(b2) && std::find(pieces.begin(), pieces.end(), b1 + b2) == pieces.end())
      pieces.push_back(b1 + b2);
  }
  return pieces;
}

// The stages and the pieces a stage that `count` names need: at most 64
// pieces a stage, as few stages as that allows.
inline std::pair<std::size_t, std::size_t> stages_for(std::size_t count) {
  std::size_t stages = 1;
  auto power = [](std::size_t base, std::size_t k) {
    std::size_t p = 1;
    for (std::size_t i = 0; i < k; ++i) p *= base;
    return p;
  };
  while (power(64, stages) < count) ++stages;
  std::size_t pieces = 2;
  while (power(pieces, stages) < count) ++pieces;
  return {stages, pieces};
}

}  // namespace collide

// count distinct names prefix + pieces + suffix, all of one length and one
// std::hash value. The prefix is padded with 'x' to whole 8-byte blocks.
inline std::vector<std::string> colliding_names(std::string prefix, std::size_t count,
                                                std::string_view suffix = {},
                                                std::uint64_t seed = 1) {
  using namespace collide;
  while (prefix.size() % 8 != 0) prefix += 'x';
  const auto [stages, m] = stages_for(count);
  const std::size_t length = prefix.size() + stages * kPieceBytes + suffix.size();
  std::uint64_t state = kSeed ^ (length * kMul);
  for (std::size_t at = 0; at < prefix.size(); at += 8)
    state = step(state, std::string_view(prefix).substr(at, 8));
  std::mt19937_64 rng(seed);
  std::vector<std::vector<std::string>> pieces;
  for (std::size_t k = 0; k < stages; ++k) {
    pieces.push_back(equal_pieces(state, m, rng));
    const std::string& a = pieces.back().front();
    state = step(step(state, std::string_view(a).substr(0, 8)), std::string_view(a).substr(8));
  }
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = prefix;
    std::size_t digits = i;
    std::vector<std::size_t> picks(stages);
    for (std::size_t k = stages; k-- > 0; digits /= m) picks[k] = digits % m;
    for (std::size_t k = 0; k < stages; ++k) name += pieces[k][picks[k]];
    name += suffix;
    out.push_back(std::move(name));
  }
  if (std::hash<std::string_view>{}(out.front()) != std::hash<std::string_view>{}(out.back()))
    throw std::logic_error("the built names do not share one hash value");
  return out;
}

// count distinct names of the same length and alphabet as colliding_names
// gives for the same arguments, numbered instead of built to collide.
inline std::vector<std::string> ordinary_names(std::string prefix, std::size_t count,
                                               std::string_view suffix = {}) {
  while (prefix.size() % 8 != 0) prefix += 'x';
  const std::size_t width = collide::stages_for(count).first * collide::kPieceBytes;
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    out.push_back(prefix + std::string(width - number.size(), 'n') + number + std::string(suffix));
  }
  return out;
}

// The most times longer a read of names built to collide may take than one
// of ordinary names through a sound index; through std::hash's the reads
// these tests measure take 25 to 500 times longer.
inline constexpr double kAtMostSlower = 4;

// How many times longer `built` takes than `ordinary`: the median, over
// `rounds` rounds, of the two timed one just after the other, so that a
// machine whose load rises and falls slows each pair alike. Reading names
// built to collide through a hash index costs the square of their number,
// through a sound one about what ordinary names cost.
inline double slowdown(const std::function<void()>& built, const std::function<void()>& ordinary,
                       int rounds = 5) {
  using Clock = std::chrono::steady_clock;
  auto timed = [](const std::function<void()>& fn) {
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  for (int i = 0; i < rounds; ++i) {
    const double took_ordinary = timed(ordinary);
    ratios.push_back(timed(built) / std::max(took_ordinary, 1e-6));
  }
  const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
  std::nth_element(ratios.begin(), middle, ratios.end());
  return *middle;
}

}  // namespace zelto::testkit
