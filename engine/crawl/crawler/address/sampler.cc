// The page sampler; see sampler.h.
//
// Choosing a URL by (size, refs, URL) would mean scanning the whole group
// for each pick. Instead each group keeps two lazy max-heaps, one for
// section picks and one for leaf picks. Whenever the key of a queued URL
// changes (it is met again, or a page is added below its path) a fresh
// entry is pushed; an entry popped with an out-of-date key is pushed back
// with its present key, and entries of URLs no longer queued are dropped.
// So the top valid entry is always the URL the full scan would choose.
#include "address/sampler.h"

#include <algorithm>
#include <unordered_set>

#include "address/groups.h"
#include "address/url.h"
#include "core/json.h"

namespace zelto::crawl {
namespace {

// The URL's path taken as a folder: "/a/b" and "/a/b/" give "/a/b/".
std::string folder_key(std::string_view url) {
  // Throws UrlError when the URL cannot be split.
  std::string path = split_url(url).path;
  if (!path.ends_with('/')) path += '/';
  return path;
}

// A heap grows by stale entries; past this slack it is rebuilt.
constexpr std::size_t kHeapSlack = 64;

}  // namespace

// cap_ is computed from probe_, so probe_ must stay declared before cap_ in the class. With n = 3
// the probe is 2 and the cap max(2, 24) = 24; with n = 1 they are 1 and 8.
Sampler::Sampler(long long n)
    : n_(n), probe_(n == 1 ? 1 : 2), cap_(std::max(probe_, n * GROUP_FAMILIES)) {}

// An Id is the index of the URL in urls_. No entry is ever removed, so ids stay valid for the
// sampler's lifetime, but a Url reference does not survive an intern that adds a URL.
Sampler::Id Sampler::intern(std::string_view url) {
  auto found = ids_.find(std::string(url));
  if (found != ids_.end()) return found->second;
  auto id = static_cast<Id>(urls_.size());
  urls_.push_back(Url{.text = std::string(url)});
  ids_.emplace(urls_.back().text, id);
  return id;
}

// Group and folder are worked out on first need, so a URL that is only met through ref is never
// split. The flag is set last: if a step throws, the next call starts over.
Sampler::Url& Sampler::described(Id id) {
  Url& u = urls_[id];
  if (!u.described) {
    u.group = address_group(u.text);
    u.folder = folder_key(u.text);
    u.described = true;
  }
  return u;
}

// Creating a group can move all the others in memory. Keep indexes, as order_ and group_index_ do,
// and hold a Group reference only until the next call that may add one.
Sampler::Group& Sampler::group_of(const std::string& key) {
  auto found = group_index_.find(key);
  if (found != group_index_.end()) return groups_[found->second];
  group_index_.emplace(key, groups_.size());
  groups_.push_back(Group{.key = key});
  return groups_.back();
}

const Sampler::Group* Sampler::find_group(std::string_view key) const {
  auto found = group_index_.find(std::string(key));
  return found == group_index_.end() ? nullptr : &groups_[found->second];
}

long long Sampler::size_of(const Url& u) const {
  auto found = under_.find(u.folder);
  return found == under_.end() ? 0 : found->second;
}

long long Sampler::total_of(const std::string& family) const {
  auto found = total_index_.find(family);
  return found == total_index_.end() ? 0 : total_[found->second].second;
}

// The URL text settles ties, so two different URLs never rank equal and the choice does not depend
// on the order of pushes.
bool Sampler::ranks_below(const Entry& a, const Entry& b) const {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.refs != b.refs) return a.refs < b.refs;
  return urls_[a.id].text < urls_[b.id].text;
}

// The heap passed must be one of g's own two, since its address tells compact which rank to
// compute. With 10 URLs queued the limit is 2 * 10 + 64 = 84, so the 85th entry triggers the
// rebuild.
void Sampler::push(Group& g, std::vector<Entry>& heap, Entry e) {
  auto below = [this](const Entry& a, const Entry& b) { return ranks_below(a, b); };
  heap.push_back(e);
  std::push_heap(heap.begin(), heap.end(), below);
  if (heap.size() > 2 * static_cast<std::size_t>(g.count) + kHeapSlack)
    compact(heap, &heap == &g.sections);
}

void Sampler::compact(std::vector<Entry>& heap, bool sections) {
  std::unordered_set<Id> seen_ids;
  std::vector<Entry> fresh;
  for (const Entry& e : heap) {
    const Url& u = urls_[e.id];
    // One entry for each queued URL is enough, because its key is computed afresh below;
    // duplicates and URLs already handed out go.
    if (!u.queued || !seen_ids.insert(e.id).second) continue;
    long long size = size_of(u);
    fresh.push_back({sections ? size : (size == 0 ? 1 : 0), u.refs, e.id});
  }
  auto below = [this](const Entry& a, const Entry& b) { return ranks_below(a, b); };
  std::make_heap(fresh.begin(), fresh.end(), below);
  heap.swap(fresh);
}

// Entries go into both heaps because the next pick of the group may be of either sort. Older
// entries of the same URL stay behind until take_best or compact meets them.
void Sampler::push_entries(Id id) {
  const Url& u = urls_[id];
  Group& g = groups_[group_index_.at(u.group)];
  long long size = size_of(u);
  push(g, g.sections, {size, u.refs, id});
  push(g, g.leaves, {size == 0 ? 1 : 0, u.refs, id});
}

void Sampler::enqueue(Id id) {
  Url& u = described(id);
  Group& g = group_of(u.group);
  // A URL already in the set must not raise count again: room_of and the heap limit rely on count
  // being the number of queued URLs.
  if (u.queued) return;
  u.queued = true;
  ++g.count;
  push_entries(id);
}

void Sampler::ref(std::string_view url) {
  Id id = intern(url);
  // Meetings count even before the URL is added or after it was handed out, so a later enqueue
  // starts from the full number.
  ++urls_[id].refs;
  if (urls_[id].queued) push_entries(id);
}

// Expects a URL not added before, as the folder counts below go up on each call.
void Sampler::add(std::string_view url, std::string_view kind) {
  if (kind != "html") return;
  Id id = intern(url);
  Url& u = described(id);
  Group& g = group_of(u.group);
  // seen, moved and retry can create a group too, but only a group listed here is visited by pick
  // and due.
  if (!g.in_order) {
    g.in_order = true;
    order_.push_back(group_index_.at(u.group));
  }
  std::vector<Id>& here = by_folder_[u.folder];
  if (std::find(here.begin(), here.end(), id) == here.end()) here.push_back(id);
  enqueue(id);
  // The folder key is the path with one closing "/", so its segments are the path's.
  std::vector<std::string_view> segments = path_segments(u.folder);
  std::string folder = "/";
  // Raises the count of the folders above the page, not of its own folder or of "/": "/a/b/c" adds
  // one to "/a/" and "/a/b/". Queued URLs at those folders get fresh entries, since a section
  // entry with the old, smaller size would sit too deep in its heap to be found in time.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    folder.append(segments[i]).push_back('/');
    ++under_[folder];
    auto affected = by_folder_.find(folder);
    if (affected == by_folder_.end()) continue;
    for (Id other : affected->second)
      if (urls_[other].queued) push_entries(other);
  }
}

long long Sampler::size(std::string_view url) const {
  auto found = under_.find(folder_key(url));
  return found == under_.end() ? 0 : found->second;
}

// After the probe, the room is the largest shortfall among the group's families less the picks
// still in flight (taken - back). With n = 5, families at 3 and 5 pages, 4 taken and 3 back, that
// is 2 - 1 = 1. While no family is known the shortfall is 0, so the group waits for its probe
// pages.
long long Sampler::room_of(const Group& g) const {
  if (g.count == 0) return 0;
  if (g.taken < probe_) return probe_ - g.taken;
  if (g.taken >= cap_) return 0;
  long long need = 0;
  for (const auto& [family, count] : g.families) {
    long long total = total_of(family);
    if (total < n_) need = std::max(need, n_ - total);
  }
  return std::max(0LL, need - (g.taken - g.back));
}

long long Sampler::room(std::string_view g) const {
  const Group* group = find_group(g);
  return group ? room_of(*group) : 0;
}

long long Sampler::due() const {
  long long sum = 0;
  // A group's room can exceed what it has queued: room 2 with one URL left counts as 1.
  for (std::size_t index : order_) sum += std::min(groups_[index].count, room_of(groups_[index]));
  return sum;
}

// Needs at least one queued URL in g, as the loop has no test for an empty heap. Each queued URL
// keeps an entry in both heaps, so the loop ends with one whose key is current.
Sampler::Id Sampler::take_best(Group& g, bool sections) {
  std::vector<Entry>& heap = sections ? g.sections : g.leaves;
  auto below = [this](const Entry& a, const Entry& b) { return ranks_below(a, b); };
  while (true) {
    std::pop_heap(heap.begin(), heap.end(), below);
    Entry e = heap.back();
    heap.pop_back();
    Url& u = urls_[e.id];
    if (!u.queued) continue;
    long long size = size_of(u);
    Entry now{sections ? size : (size == 0 ? 1 : 0), u.refs, e.id};
    if (now.rank == e.rank && now.refs == e.refs) {
      // The URL's entry in the other heap is left there; this flag makes it void.
      u.queued = false;
      --g.count;
      return e.id;
    }
    heap.push_back(now);
    std::push_heap(heap.begin(), heap.end(), below);
  }
}

// Makes passes over the groups until k URLs are chosen or a whole pass yields none. With two new
// groups holding 2 and 1 URLs and k = 5, the result is first, second, first.
std::vector<std::string> Sampler::pick(long long k) {
  std::vector<std::string> result;
  auto full = [&] { return static_cast<long long>(result.size()) >= k; };
  bool handed_out = k > 0;
  while (!full() && handed_out) {
    handed_out = false;
    for (std::size_t index : order_) {
      if (full()) break;
      Group& g = groups_[index];
      // Room is tested again before each pick, since the last one raised taken. Positive room also
      // means count is above 0, which take_best needs.
      if (room_of(g) <= 0) continue;
      // An even count of picks takes a section page, an odd one a leaf page, so a group's first
      // pick is a section page.
      bool section = g.taken % 2 == 0;
      result.push_back(urls_[take_best(g, section)].text);
      ++g.taken;
      handed_out = true;
    }
  }
  return result;
}

// Only taken goes down, so call this instead of seen for that fetch, not after it; otherwise taken
// - back no longer gives the picks in flight.
void Sampler::retry(std::string_view url) {
  Id id = intern(url);
  Group& g = group_of(described(id).group);
  --g.taken;
  enqueue(id);
}

void Sampler::moved(std::string_view url) {
  Id id = intern(url);
  --group_of(described(id).group).taken;
}

void Sampler::seen(std::string_view url, std::optional<std::string_view> family) {
  Id id = intern(url);
  Group& g = group_of(described(id).group);
  // Counted even without a family: the page is no longer in flight, whatever came of it.
  ++g.back;
  if (!family || family->empty()) return;
  std::string name(*family);
  ++g.families[name];
  // The index is the position the family will have if it is new. Appending keeps total_ in
  // first-counted order, which the stable sort in sample_result needs for ties.
  auto [at, added] = total_index_.emplace(name, total_.size());
  if (added) total_.emplace_back(name, 0);
  ++total_[at->second].second;
}

std::string Sampler::sample_result(long long left_for_sample) const {
  // A group whose picks were all given back has taken at 0 and is not counted.
  long long groups = 0;
  for (std::size_t index : order_)
    if (groups_[index].taken != 0) ++groups;
  std::vector<std::pair<std::string, long long>> families = total_;
  std::stable_sort(families.begin(), families.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Json by_family = Json::object();
  for (const auto& [family, count] : families) by_family[family] = count;
  Json out = Json::object();
  out["per_group"] = n_;
  out["address_groups"] = groups;
  out["families"] = by_family;
  out["left_for_sample"] = left_for_sample;
  return dumps(out);
}

std::vector<std::string> Sampler::order() const {
  std::vector<std::string> keys;
  for (std::size_t index : order_) keys.push_back(groups_[index].key);
  return keys;
}

long long Sampler::taken(std::string_view g) const {
  const Group* group = find_group(g);
  return group ? group->taken : 0;
}

long long Sampler::back(std::string_view g) const {
  const Group* group = find_group(g);
  return group ? group->back : 0;
}

long long Sampler::queued(std::string_view g) const {
  const Group* group = find_group(g);
  return group ? group->count : 0;
}

}  // namespace zelto::crawl
