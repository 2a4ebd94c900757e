// The page pass's kept facts: each page's nodes read back exactly as they
// were kept, whatever their texts, coordinates and flags hold.
#include <gtest/gtest.h>

#include "audit/groups/local/local.h"
#include "core/json.h"

namespace zelto::checks::local {
namespace {

// Every field of a node as text, the coordinates with their JSON kind.
std::string described(const NodeFacts& f) {
  // An optional flag has three states, and a comparison that read unset as no would let a lost
  // flag pass.
  auto shown = [](const std::optional<bool>& b) { return b ? (*b ? "yes" : "no") : "unset"; };
  Json j = {{"type", f.type},
            {"generic", f.generic},
            {"name", f.name},
            {"street", f.street},
            {"postal", f.postal},
            {"text_address", f.text_address},
            {"phone", f.phone},
            {"url", f.url},
            {"lat", f.lat},
            {"lat_kind", f.lat.type_name()},
            {"lng", f.lng},
            {"lng_kind", f.lng.type_name()},
            {"hours", f.hours},
            {"has_hours", f.has_hours},
            {"req", f.req},
            {"rec", f.rec},
            {"street_shown", shown(f.street_shown)},
            {"phone_shown", shown(f.phone_shown)}};
  // type_name() gives "number" for integers and floats alike, and a signed 5 prints the same as an
  // unsigned 5. Signedness is therefore added as its own entry when either coordinate is an
  // integer; a float beside it reads false.
  if (f.lat.is_number_integer() || f.lng.is_number_integer()) {
    j["unsigned"] = {f.lat.is_number_unsigned(), f.lng.is_number_unsigned()};
  }
  return dumps(j);
}

NodeFacts node(std::string name, Json lat, Json lng) {
  NodeFacts f;
  f.type = "Store";
  f.name = std::move(name);
  f.lat = std::move(lat);
  f.lng = std::move(lng);
  return f;
}

TEST(LocalFacts, KeptNodesReadBackAsPut) {
  std::vector<std::vector<NodeFacts>> lists;
  // Coordinates of every JSON kind, the sign of zero and large numbers.
  lists.push_back({node("a", loads("43.661472"), loads("-70.254532")),
                   node("b", loads("\"40.7128\""), loads("-74")),
                   node("c", loads("-0.0"), loads("18446744073709551615")),
                   node("d", loads("{\"x\": [1, 2.5, null]}"), Json()),
                   node("e", Json(""), loads("1e-05"))});
  // Texts with a NUL, non-ASCII and long ones; the lists; every flag.
  NodeFacts full = node(std::string("caf\xc3\xa9\0tea", 8), Json(), Json());
  // The name above is built with an explicit length because a plain C string would end at the NUL.
  // Its 8 bytes run through "te".
  full.type = "LocalBusiness";
  full.generic = true;
  full.street = std::string(300, 's');
  full.postal = "04101";
  full.text_address = true;
  full.phone = "+1 207 555 0100";
  full.url = "https://bench.test/p\xe2\x82\xac";
  // The second entry is empty on purpose: the list must come back with two entries, not one.
  full.hours = {"closes before it opens", ""};
  full.has_hours = true;
  full.req = {"name", "address"};
  full.rec = {"telephone", "url", "geo", "openingHoursSpecification", "priceRange", "menu"};
  full.street_shown = false;
  full.phone_shown = true;
  // Between them the two nodes hold an optional flag set to false, set to true and unset.
  NodeFacts half = full;
  half.street_shown = true;
  half.phone_shown.reset();
  lists.push_back({full, half});
  // The most nodes a page keeps.
  lists.emplace_back();
  // The latitude is an unsigned integer and the longitude a float, so i = 3 gives 3 and -3.0, and
  // i = 0 gives 0 and -0.0.
  for (std::size_t i = 0; i < kMaxNodes; ++i) {
    lists.back().push_back(node("n" + std::to_string(i), Json(i), Json(-double(i))));
  }

  auto pages = std::make_shared<Pages>();
  std::vector<std::string> urls = {"https://t.test/0", "https://t.test/1", "https://t.test/2",
                                   "https://t.test/none", "https://t.test/unread"};
  // The page list holds five URLs, but nothing is put for the last one, which separates a listed
  // page from one with kept facts.
  pages->assign(urls.begin(), urls.end());
  FactsMap F(pages);
  for (std::size_t i = 0; i < lists.size(); ++i)
    F.put(urls[i], PageFacts{lists[i], false, {}, false});
  F.put(urls[3], PageFacts{{}, true, {"12075550100"}, true});

  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    PageView v = F.at(urls[i]);
    // The sizes must agree before the loop below, which indexes the original list by the view's
    // length.
    ASSERT_EQ(v.lb.size(), lists[i].size());
    EXPECT_EQ(F.node_count(urls[i]), lists[i].size());
    for (std::size_t n = 0; n < v.lb.size(); ++n) {
      EXPECT_EQ(described(v.lb[n]), described(lists[i][n]));
    }
  }
  // A page without nodes is still kept for its other facts, so at() answers here instead of
  // throwing.
  PageView none = F.at(urls[3]);
  EXPECT_TRUE(none.lb.empty());
  EXPECT_TRUE(none.micro && none.map);
  EXPECT_EQ(none.tels, std::vector<std::string>{"12075550100"});
  EXPECT_EQ(F.node_count(urls[3]), 0u);
  // node_count() is 0 both for a page kept without nodes and for one never put. count() and at()
  // tell the two apart.
  EXPECT_EQ(F.count(urls[4]), 0u);
  EXPECT_EQ(F.node_count(urls[4]), 0u);
  EXPECT_THROW(F.at(urls[4]), std::out_of_range);
}

}  // namespace
}  // namespace zelto::checks::local
