// The arithmetic of a render: when the page itself finished rendering,
// how long its own requests waited in the pacing, and which cookies other
// sites set for use across sites.
#include <algorithm>

#include "core/text.h"
#include "render.h"

namespace zelto::render {

// From the load event on, the end moves to each change that follows within
// `quiet` ms; when none follows, a change within `follow` ms of a resource
// that was still loading at the end (its answer caused it) moves it on.
double render_end(double load, const std::optional<std::vector<double>>& muts, double last,
                  const std::vector<std::pair<double, double>>& res, double quiet, double follow) {
  if (!muts) return std::max(last, load);
  std::vector<double> m = *muts;
  std::sort(m.begin(), m.end());
  double end = load;
  std::size_t c = 0;
  while (true) {
    while (c < m.size() && m[c] <= end) ++c;
    if (c < m.size() && m[c] <= end + quiet) {
      end = m[c];
      continue;
    }
    std::vector<double> loading;
    for (const auto& [start, finish] : res) {
      if (start <= end && end < finish) loading.push_back(finish);
    }
    std::sort(loading.begin(), loading.end());
    bool moved = false;
    for (double done : loading) {
      for (std::size_t j = c; j < m.size(); ++j) {
        if (m[j] >= done && m[j] <= done + follow) {
          end = m[j];
          moved = true;
          break;
        }
      }
      if (moved) break;
    }
    if (!moved) return end;
  }
}

double held_within(const std::vector<std::pair<double, double>>& spans, double a, double b) {
  std::vector<std::pair<double, double>> clipped;
  for (const auto& [s, e] : spans) {
    double lo = std::max(s, a), hi = std::min(e, b);
    if (hi > lo) clipped.emplace_back(lo, hi);
  }
  std::sort(clipped.begin(), clipped.end());
  double total = 0, cur_lo = 0, cur_hi = 0;
  bool open = false;
  for (const auto& [lo, hi] : clipped) {
    if (open && lo <= cur_hi) {
      cur_hi = std::max(cur_hi, hi);
      continue;
    }
    if (open) total += cur_hi - cur_lo;
    cur_lo = lo;
    cur_hi = hi;
    open = true;
  }
  if (open) total += cur_hi - cur_lo;
  return total;
}

namespace {

std::string trim_lower(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n");
  std::string out(s.substr(b, e - b + 1));
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

bool third_party_cookie(std::string_view header) {
  auto semi = header.find(';');
  if (semi == std::string_view::npos) return false;
  bool none = false, secure = false, partitioned = false;
  std::string_view rest = header.substr(semi + 1);
  while (true) {
    auto next = rest.find(';');
    std::string_view attr = rest.substr(0, next);
    auto eq = attr.find('=');
    std::string name = trim_lower(attr.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : trim_lower(attr.substr(eq + 1));
    if (name == "samesite" && value == "none") none = true;
    if (name == "secure") secure = true;
    if (name == "partitioned") partitioned = true;
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return none && secure && !partitioned;
}

}  // namespace zelto::render
