// Address groups: a path pattern per page address, from the addresses
// alone. Segments shared across many pages of one kind stay (lower-cased),
// varying ones become "*", a page number after "page" becomes "{n}".
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/name_hash.h"
#include "core/text.h"
#include "core/url_split.h"
#include "templates.h"

namespace zelto::templates {

namespace {

bool digits_only(std::string_view s) {
  if (s.empty()) return false;
  for (char32_t c : to_u32(s))
    if (unicode_category(c) != "Nd") return false;
  return true;
}

// The segments of an address's path as written: a name quoting a path
// quotes it as the site writes it ("/Registry.html").
std::vector<std::string> path_segments(const std::string& url) {
  std::string path = url_split(url).path;
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The segments lower-cased, as the path patterns compare them.
std::vector<std::string> lowered_segments(const std::string& url) {
  std::vector<std::string> out = path_segments(url);
  for (std::string& s : out) s = lower(s);
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += parts[i];
    out += '\x1f';
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> address_groups(
    const std::vector<std::string>& urls, double share, std::size_t parents) {
  std::vector<std::string> order;
  NameSet seen;
  for (const auto& u : urls)
    if (seen.insert(u).second) order.push_back(u);
  std::vector<std::vector<std::string>> segs;
  segs.reserve(order.size());
  std::size_t depth = 0;
  for (const auto& u : order) {
    segs.push_back(lowered_segments(u));
    depth = std::max(depth, segs.back().size());
  }
  std::vector<std::vector<std::string>> tokens(order.size());
  for (std::size_t i = 0; i < depth; ++i) {
    // Groups by the pattern so far.
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t a = 0; a < order.size(); ++a)
      if (segs[a].size() > i) groups[joined(tokens[a], i)].push_back(a);
    for (const auto& [pattern, members] : groups) {
      NameMap<std::size_t> count;
      NameMap<NameSet> parent_paths;
      for (std::size_t a : members) {
        const std::string& v = segs[a][i];
        count[v] += 1;
        parent_paths[v].insert(joined(segs[a], i));
      }
      NameSet kept;
      for (const auto& [v, c] : count) {
        if (digits_only(v)) continue;
        bool common = static_cast<double>(c) >= share * static_cast<double>(members.size()) &&
                      parent_paths[v].size() >= parents;
        bool few = count.size() <= 3 && c >= 2;
        if (common || few) kept.insert(v);
      }
      for (std::size_t a : members) {
        const std::string& s = segs[a][i];
        if (digits_only(s) && i > 0 && segs[a][i - 1] == "page")
          tokens[a].push_back("{n}");
        else if (kept.count(s))
          tokens[a].push_back(s);
        else
          tokens[a].push_back("*");
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(order.size());
  for (std::size_t a = 0; a < order.size(); ++a) {
    std::string key = "/";
    for (std::size_t t = 0; t < tokens[a].size(); ++t) {
      if (t) key += '/';
      key += tokens[a][t];
    }
    out.emplace_back(order[a], key);
  }
  return out;
}

namespace {

// "/a/b/…" of the first n segments, "/" for none.
std::string folder_name(const std::vector<std::string>& segments, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "/" + segments[i];
  return out.empty() ? "/" : out + "/…";
}

// At most this many places name a group whose URLs no one folder holds
// ("/gone/…, /broken/…"); past them the group is named by its depth.
constexpr std::size_t kPlacesNamed = 3;

// The top place of an address: its first folder ("/gone/…" for
// "/gone/a/b"), or its own path for a page at the top ("/about").
std::string top_place(const std::vector<std::string>& segments) {
  if (segments.empty()) return "/";
  return segments.size() > 1 ? folder_name(segments, 1) : "/" + segments[0];
}

// The top places all of urls are in, the one holding most first
// ("/gone/…, /broken/…"), or "" when they are in more than kPlacesNamed.
std::string places_of(const std::vector<std::string>& urls) {
  std::map<std::string, std::size_t> places;
  std::vector<std::string> first_seen;
  for (const std::string& url : urls) {
    const std::string place = top_place(path_segments(url));
    if (places[place]++ == 0) first_seen.push_back(place);
    if (places.size() > kPlacesNamed) return "";
  }
  std::stable_sort(first_seen.begin(), first_seen.end(),
                   [&](const auto& a, const auto& b) { return places[a] > places[b]; });
  std::string out;
  for (const std::string& place : first_seen) out += (out.empty() ? "" : ", ") + place;
  return out;
}

// The name every one of a group's URLs answers to, or "" when it has one
// URL: the deepest folder all of them are in ("/calendar/…"), else the
// depth all of them have ("/*/*"), else the few top places they are in
// (places_of), else the depth all of them reach ("/*/…" when each is in a
// folder, else "/…"). A name never says a place one of its URLs is not
// in: a developer sent to /gone/ would miss the ten under /broken/.
std::string shared_name(const std::vector<std::string>& urls) {
  if (urls.size() < 2) return "";
  std::map<std::vector<std::string>, std::size_t> folders;
  std::set<std::size_t> depths;
  for (const std::string& url : urls) {
    const std::vector<std::string> segments = path_segments(url);
    depths.insert(segments.size());
    for (std::size_t d = 1; d < segments.size(); ++d) {
      ++folders[std::vector<std::string>(segments.begin(), segments.begin() + d)];
    }
  }
  const std::vector<std::string>* best = nullptr;
  for (const auto& [folder, n] : folders) {
    if (n == urls.size() && (!best || folder.size() > best->size())) best = &folder;
  }
  if (best) return folder_name(*best, best->size());
  std::string stars;
  if (depths.size() == 1 && *depths.begin() > 0) {
    for (std::size_t i = 0; i < *depths.begin(); ++i) stars += "/*";
    return stars;
  }
  if (std::string places = places_of(urls); !places.empty()) return places;
  for (std::size_t i = 1; i < *depths.begin(); ++i) stars += "/*";
  return stars + "/…";
}

// The folder of a page: "/blog/…" for "/blog/post/", "/about" for
// "/about/", "/" for the home page.
std::string own_folder(const std::string& url) {
  const std::vector<std::string> segments = path_segments(url);
  if (segments.size() > 1) return folder_name(segments, segments.size() - 1);
  return segments.empty() ? "/" : "/" + segments[0];
}

// "/a/b" of a page: its path, without a trailing "/".
std::string own_path(const std::string& url) {
  std::string out;
  for (const std::string& s : path_segments(url)) out += "/" + s;
  return out.empty() ? "/" : out;
}

// A name no group holds yet for a group whose `name` is taken: the name
// with the places all its URLs are in after it ("/*/* (/blog/…, /news/…)"),
// else, for a group of one URL, with that URL's path (two one-page groups
// of one folder), else numbered. Never one URL's folder for a group of
// several, which the others may not be in.
std::string untaken(const NameSet& taken, const std::string& name,
                    const std::vector<std::string>& urls) {
  std::vector<std::string> afters = {places_of(urls)};
  if (urls.size() == 1) afters.push_back(own_path(urls.front()));
  for (const std::string& after : afters) {
    if (after.empty() || after == name) continue;
    std::string tried = name + " (" + after + ")";
    if (!taken.count(tried)) return tried;
  }
  for (int n = 2;; ++n) {
    std::string tried = name + " (" + std::to_string(n) + ")";
    if (!taken.count(tried)) return tried;
  }
}

}  // namespace

std::map<std::string, std::string> group_labels(
    std::vector<std::pair<std::string, std::vector<std::string>>> urls_by_group,
    const std::vector<std::string>& taken_already) {
  std::stable_sort(urls_by_group.begin(), urls_by_group.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  // Groups keyed by their skeleton, and the pages whose body did not parse:
  // neither key reads as a name.
  auto unnamed = [](const std::string& group) {
    return group.starts_with("t-") || group == "unparsed";
  };
  NameSet taken(taken_already.begin(), taken_already.end());
  for (const auto& [group, urls] : urls_by_group) {
    if (!unnamed(group)) taken.insert(group);
  }
  std::map<std::string, std::string> out;
  for (const auto& [group, urls] : urls_by_group) {
    if (!unnamed(group) || urls.empty()) continue;
    std::string name = shared_name(urls);
    const std::string own = own_folder(urls.front());
    if (name.empty()) name = own;
    if (taken.count(name)) name = untaken(taken, name, urls);
    taken.insert(name);
    out[group] = name;
  }
  return out;
}

}  // namespace zelto::templates
