// The page pass's facts, kept compactly (see FactsMap in local.h).
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "local.h"

namespace zelto::checks::local {

namespace {

// kMarkupNode: the page's node list holds its markup_node alone (it has no
// JSON-LD node).
constexpr std::uint8_t kRead = 1, kMicro = 2, kMap = 4, kMarkupNode = 8;

// A node list packed into one text: the count, then each node's flags and
// texts, each text its length and bytes. The coordinates go as JSON text
// ("" for null), which gives back the same value.
constexpr std::uint8_t kGeneric = 1, kTextAddress = 2, kHasHours = 4, kStreetKnown = 8,
                       kStreetShown = 16, kPhoneKnown = 32, kPhoneShown = 64;

void put_size(std::string& out, std::size_t n) {
  auto v = static_cast<std::uint32_t>(n);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_text(std::string& out, std::string_view t) {
  put_size(out, t.size());
  out.append(t);
}

void put_texts(std::string& out, const std::vector<std::string>& list) {
  put_size(out, list.size());
  for (const auto& t : list) put_text(out, t);
}

std::uint8_t flags_of(const NodeFacts& f) {
  std::uint8_t b = 0;
  if (f.generic) b |= kGeneric;
  if (f.text_address) b |= kTextAddress;
  if (f.has_hours) b |= kHasHours;
  if (f.street_shown) b |= kStreetKnown | (*f.street_shown ? kStreetShown : 0);
  if (f.phone_shown) b |= kPhoneKnown | (*f.phone_shown ? kPhoneShown : 0);
  return b;
}

std::string pack(const std::vector<NodeFacts>& nodes) {
  std::string out;
  put_size(out, nodes.size());
  for (const auto& f : nodes) {
    out += static_cast<char>(flags_of(f));
    for (const std::string* t : {&f.type, &f.name, &f.street, &f.postal, &f.phone, &f.url}) {
      put_text(out, *t);
    }
    put_text(out, f.lat.is_null() ? "" : dumps(f.lat));
    put_text(out, f.lng.is_null() ? "" : dumps(f.lng));
    put_texts(out, f.hours);
    put_texts(out, f.req);
    put_texts(out, f.rec);
  }
  out.shrink_to_fit();
  return out;
}

// Reads a packed list back, one value at a time.
class Unpack {
 public:
  explicit Unpack(std::string_view b) : b_(b) {}
  std::size_t size() {
    std::uint32_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::uint8_t byte() {
    std::uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  std::string text() {
    std::size_t n = size();
    if (n > b_.size() - at_) cut_short();
    std::string t(b_.substr(at_, n));
    at_ += n;
    return t;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out(size());
    for (auto& t : out) t = text();
    return out;
  }
  Json json() {
    std::string t = text();
    return t.empty() ? Json() : loads(t);
  }

 private:
  void take(void* to, std::size_t n) {
    if (n > b_.size() - at_) cut_short();
    std::memcpy(to, b_.data() + at_, n);
    at_ += n;
  }
  [[noreturn]] static void cut_short() {
    throw std::logic_error("the local group's kept nodes of a page are cut short");
  }
  std::string_view b_;
  std::size_t at_ = 0;
};

std::vector<NodeFacts> unpack(std::string_view packed) {
  std::vector<NodeFacts> nodes;
  if (packed.empty()) return nodes;
  Unpack in(packed);
  nodes.resize(in.size());
  for (auto& f : nodes) {
    std::uint8_t b = in.byte();
    f.generic = b & kGeneric;
    f.text_address = b & kTextAddress;
    f.has_hours = b & kHasHours;
    if (b & kStreetKnown) f.street_shown = (b & kStreetShown) != 0;
    if (b & kPhoneKnown) f.phone_shown = (b & kPhoneShown) != 0;
    for (std::string* t : {&f.type, &f.name, &f.street, &f.postal, &f.phone, &f.url}) {
      *t = in.text();
    }
    f.lat = in.json();
    f.lng = in.json();
    f.hours = in.texts();
    f.req = in.texts();
    f.rec = in.texts();
  }
  return nodes;
}

}  // namespace

FactsMap::FactsMap(std::shared_ptr<const Pages> pages)
    : pages_(std::move(pages)),
      flags_(pages_->size(), 0),
      tels_(pages_->size(), 0),
      nodes_(pages_->size(), 0),
      tel_lists_(1),
      node_lists_(1) {}

std::optional<std::size_t> FactsMap::index(std::string_view u) const {
  auto it = std::lower_bound(pages_->begin(), pages_->end(), u);
  if (it == pages_->end() || *it != u) return std::nullopt;
  return static_cast<std::size_t>(it - pages_->begin());
}

void FactsMap::put(std::string_view u, PageFacts p) {
  auto i = index(u);
  if (!i) return;
  flags_[*i] = kRead | (p.micro ? kMicro : 0) | (p.map ? kMap : 0);
  tels_[*i] = 0;
  if (!p.tels.empty()) {
    auto [it, fresh] =
        tel_index_.try_emplace(p.tels, static_cast<std::uint32_t>(tel_lists_.size()));
    if (fresh) tel_lists_.push_back(std::move(p.tels));
    tels_[*i] = it->second;
  }
  nodes_[*i] = 0;
  if (p.lb.empty() && p.markup_node) {
    flags_[*i] |= kMarkupNode;
    p.lb.push_back(std::move(*p.markup_node));
  }
  if (!p.lb.empty()) {
    nodes_[*i] = static_cast<std::uint32_t>(node_lists_.size());
    node_lists_.push_back(pack(p.lb));
  }
}

std::size_t FactsMap::count(std::string_view u) const {
  auto i = index(u);
  return i && (flags_[*i] & kRead) ? 1 : 0;
}

PageView FactsMap::at(std::string_view u) const {
  auto i = index(u);
  if (!i || !(flags_[*i] & kRead)) {
    throw std::out_of_range("the local group read no facts of " + std::string(u));
  }
  PageView v{unpack(node_lists_[nodes_[*i]]), tel_lists_[tels_[*i]], (flags_[*i] & kMicro) != 0,
             (flags_[*i] & kMap) != 0};
  if (flags_[*i] & kMarkupNode) {
    v.markup_node = std::move(v.lb.front());
    v.lb.clear();
  }
  return v;
}

std::size_t FactsMap::node_count(std::string_view u) const {
  auto i = index(u);
  if (!i || nodes_[*i] == 0 || (flags_[*i] & kMarkupNode)) return 0;
  return Unpack(node_lists_[nodes_[*i]]).size();
}

bool FactsMap::marked(std::string_view u) const {
  auto i = index(u);
  return i && nodes_[*i] != 0;
}

}  // namespace zelto::checks::local
