// A LocalBusiness node reduced to the short texts, flags and property lists
// the checks read.
#include "core/py_literal.h"
#include "core/text.h"
#include "local.h"

namespace zelto::checks::local {

// Turns one JSON node into a NodeDetails of short, length-capped texts, flags and lists of absent
// properties. node_facts reads every property through member, which yields a shared null for
// anything absent, so that missing, truthy and text_of need no checks of their own before it.
// address_of splits the address into parts first, and each part is then cut to its own limit.
const std::vector<std::string> RECOMMENDED = {"telephone", "url", "geo",
                                              "openingHoursSpecification", "priceRange"};
const std::vector<std::string> RECOMMENDED_FOOD = {"menu", "servesCuisine"};

namespace {

const Json kNull;

std::string cap(std::string s, std::size_t n) {
  return code_points(s) > n ? first_code_points(s, n) : s;
}

}  // namespace

// Null, 0 and false are not hollow; callers that care about null test it separately, as missing
// does.
bool hollow(const Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  return (v.is_array() || v.is_object()) && v.empty();
}

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0;
    case Json::value_t::string:
    case Json::value_t::array:
    case Json::value_t::object:
      return !hollow(v);
    default:
      return false;
  }
}

// The reference points into node or at the shared kNull, so node must outlive it and a temporary
// must not be passed.
const Json& member(const Json& node, std::string_view key) {
  if (!node.is_object()) return kNull;
  auto it = node.find(std::string(key));
  return it == node.end() ? kNull : *it;
}

bool missing(const Json& node, std::string_view key) {
  const Json& v = member(node, key);
  return v.is_null() || hollow(v);
}

// An array is read by its first element and an object by its name, then its "@value", so {"name":
// ["A", "B"]} gives "A". A name of blanks only is truthy and ends the search with an empty text.
std::string text_of(const Json& v) {
  if (v.is_string()) return strip(v.get_ref<const std::string&>());
  if (v.is_number() || v.is_boolean()) return py_text(v);
  if (v.is_object()) {
    if (const Json& n = member(v, "name"); truthy(n)) return text_of(n);
    if (const Json& x = member(v, "@value"); truthy(x)) return text_of(x);
    return "";
  }
  if (v.is_array() && !v.empty()) return text_of(v.front());
  return "";
}

// Slots 0 to 4 hold the parts in the order of keys and slot 5 the non-empty ones joined, so a
// street "1 High St" with only a postal code "AB1" gives "1 High St, AB1". A plain text address
// fills both slot 0 and slot 5.
std::array<std::string, 6> address_of(const Json& n) {
  const Json* a = &member(n, "address");
  if (a->is_array()) {
    const Json* pick = nullptr;
    for (const auto& e : *a) {
      if (e.is_object()) {
        pick = &e;
        break;
      }
    }
    // Without an object in the list its first element is used, and an empty list counts as no
    // address.
    a = pick ? pick : a->empty() ? &kNull : &a->front();
  }
  if (a->is_object()) {
    std::array<std::string, 6> out;
    const char* keys[] = {"streetAddress", "addressLocality", "addressRegion", "postalCode",
                          "addressCountry"};
    for (int i = 0; i < 5; ++i) {
      out[i] = text_of(member(*a, keys[i]));
      if (out[i].empty()) continue;
      if (!out[5].empty()) out[5] += ", ";
      out[5] += out[i];
    }
    return out;
  }
  std::string t = text_of(*a);
  return {t, "", "", "", "", t};
}

NodeDetails node_facts(const Json& n, const std::string& base) {
  NodeDetails f;
  for (auto& t : types_of(n)) {
    if (LOCAL_TYPES.count(t)) f.types.push_back(std::move(t));
  }
  f.type = f.types.empty() ? "LocalBusiness" : f.types.front();
  // True only for exactly one kept type; a node typed both LocalBusiness and Restaurant is not
  // generic.
  f.generic = f.types == std::vector<std::string>{"LocalBusiness"};
  auto parts = address_of(n);
  const Json& geo_raw = member(n, "geo");
  // A geo that is not an object leaves latitude and longitude null below.
  const Json& geo = geo_raw.is_object() ? geo_raw : kNull;
  std::string u = text_of(member(n, "url"));
  for (const char* p : {"name", "address"}) {
    if (missing(n, p)) f.req.push_back(p);
  }
  for (const auto& p : RECOMMENDED) {
    if (missing(n, p)) f.rec.push_back(p);
  }
  bool food = false;
  for (const auto& t : f.types) food = food || FOOD.count(t);
  if (food) {
    for (const auto& p : RECOMMENDED_FOOD) {
      if (missing(n, p)) f.rec.push_back(p);
    }
  }
  f.name = cap(text_of(member(n, "name")), 120);
  f.street = cap(parts[0], 160);
  f.locality = cap(parts[1], 80);
  f.region = cap(parts[2], 40);
  f.postal = cap(parts[3], 20);
  f.country = cap(parts[4], 40);
  f.address = cap(parts[5], 240);
  const Json& raw_address = member(n, "address");
  f.text_address = truthy(raw_address) && !raw_address.is_object() && !raw_address.is_array();
  f.phone = cap(text_of(member(n, "telephone")), 40);
  if (!u.empty()) {
    std::string norm = normalize(u, base);
    // A URL that normalizes to nothing is kept as written.
    f.url = cap(norm.empty() ? u : norm, 300);
  }
  f.lat = member(geo, "latitude");
  f.lng = member(geo, "longitude");
  f.hours = hours_problems(n);
  f.has_hours = !missing(n, "openingHoursSpecification");
  return f;
}

}  // namespace zelto::checks::local
