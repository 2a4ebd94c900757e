// Grid points: worked positions, and neighbouring points the requested
// spacing apart by python3's haversine distance; the zoom of a spacing; the
// figures of one search's cells.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "python_oracle.h"
#include "sources/local/local.h"

namespace zelto::local {
namespace {

// Checks the pure calculations behind a grid: where its points lie, which zoom a spacing gets, how
// a business is found in an answer, and how a search's cells are summed up. Expected values are
// written out by hand, except for the distances between neighbours, which a python3 script
// measures independently. Nothing here reads or writes the record files. The cells given to
// summary have the asked and rank fields that a grid run stores.
TEST(LocalGrid, WorkedPoints) {
  Json p = grid_points(40.0, -74.0, 5, 1);
  ASSERT_EQ(p.size(), 25u);
  // Points run row by row from the north-west corner, so the index is row * size + col and the
  // centre of a 5 by 5 grid is p[12]. The corner is 2 km north, about 0.0179864 degrees; its
  // longitude step is that divided by cos(40°), 0.0234796.
  EXPECT_EQ(dumps(p[0]), R"({"row": 0, "col": 0, "lat": 40.0179864, "lng": -74.0234796})");
  EXPECT_EQ(dumps(p[2]), R"({"row": 0, "col": 2, "lat": 40.0179864, "lng": -74.0})");
  EXPECT_EQ(dumps(p[12]), R"({"row": 2, "col": 2, "lat": 40.0, "lng": -74.0})");
  EXPECT_EQ(dumps(p[24]), R"({"row": 4, "col": 4, "lat": 39.9820136, "lng": -73.9765204})");
  Json m = grid_points(40.0, -74.0, 7, 1.609344);
  EXPECT_EQ(dumps(m[0]), R"({"row": 0, "col": 0, "lat": 40.0434195, "lng": -74.0566802})");
  EXPECT_EQ(dumps(m[48]), R"({"row": 6, "col": 6, "lat": 39.9565805, "lng": -73.9433198})");
  // The latitude is not clamped at the pole: 89.999 plus 0.0179864 is returned as it is.
  EXPECT_EQ(grid_points(89.999, 0, 5, 1)[0]["lat"], 90.0169864);
  EXPECT_TRUE(grid_points(1, 1, 0, 1).empty());
  EXPECT_EQ(grid_points(1, 2, 1, 1).size(), 1u);
}

TEST(LocalGrid, NeighboursLieTheSpacingApart) {
  SKIP_WITHOUT_PYTHON();
  std::string points;
  struct Grid {
    double lat, lng, km;
    int size;
  };
  std::vector<Grid> grids;
  // Four latitudes, three sizes and three spacings make 36 grids, on and on both sides of the
  // equator. The longitude is derived from the latitude only to vary it.
  for (double lat : {0.0, 25.5, 40.7, -33.9}) {
    for (int size : {5, 7, 9}) {
      for (double km : {0.5, 1.0, 1.609344}) grids.push_back({lat, lat / 2 - 70, km, size});
    }
  }
  // One line per pair of neighbours: lat1 lng1 lat2 lng2 spacing.
  for (const auto& g : grids) {
    Json p = grid_points(g.lat, g.lng, g.size, g.km);
    for (int r = 0; r < g.size; ++r) {
      for (int c = 0; c < g.size; ++c) {
        const Json& a = p[r * g.size + c];
        // Only the right and the lower neighbour are taken, so each pair is measured once. A null
        // pointer marks the last column or row, which has no such neighbour.
        for (const Json* b : {c + 1 < g.size ? &p[r * g.size + c + 1] : nullptr,
                              r + 1 < g.size ? &p[(r + 1) * g.size + c] : nullptr}) {
          if (!b) continue;
          points += dumps(a["lat"]) + " " + dumps(a["lng"]) + " " + dumps((*b)["lat"]) + " " +
                    dumps((*b)["lng"]) + " " + dumps(g.km) + "\n";
        }
      }
    }
  }
  // The pairs are passed in the script itself, so python3 needs no input.
  std::string script = "import math\npairs = '''" + points +
                       "'''\nworst = 0.0\nn = 0\n"
                       "for line in pairs.strip().split('\\n'):\n"
                       "    a, b, c, d, km = map(float, line.split())\n"
                       "    p1, p2 = math.radians(a), math.radians(c)\n"
                       "    h = math.sin((p2 - p1) / 2) ** 2 + math.cos(p1) * math.cos(p2) * "
                       "math.sin(math.radians(d - b) / 2) ** 2\n"
                       "    dist = 2 * 6371.0 * math.asin(math.sqrt(h))\n"
                       "    worst = max(worst, abs(dist - km) / km)\n"
                       "    n += 1\n"
                       "print(n, repr(worst))\n";
  std::string out = testing::python_run(script);
  std::istringstream in(out);
  // These starting values make both checks fail if the script prints nothing that can be read.
  long n = 0;
  double worst = 1;
  in >> n >> worst;
  // Sizes 5, 7 and 9 give 40, 84 and 144 pairs, 268 together, and 12 times 268 is 3216.
  EXPECT_EQ(n, 3216) << out;  // 12 grids of each size, 2·s·(s−1) pairs each
  // The points cannot be exact: one longitude step, taken at the centre's latitude, serves every
  // row, so rows further north or south drift slightly from the spacing.
  EXPECT_LT(worst, 0.001) << out;
}

TEST(LocalGrid, Zoom) {
  // A wider spacing gets a lower zoom. The step from 14z to 13z lies somewhere above 3 km and no
  // higher than 3.218688 km.
  EXPECT_EQ(zoom_of(0.5), "15z");
  EXPECT_EQ(zoom_of(1), "14z");
  EXPECT_EQ(zoom_of(3), "14z");
  EXPECT_EQ(zoom_of(3.218688), "13z");
}

TEST(LocalGrid, Summary) {
  Json cells = Json::array();
  std::vector<int> ranks = {1, 2, 3, 5, 12};
  // Of 49 cells 40 are asked and five have a rank. The average is 23 / 5 = 4.6 over the ranked
  // cells, but the shares divide by the asked ones: 3 / 40 = 0.075 and 4 / 40 = 0.1.
  for (int i = 0; i < 49; ++i) {
    Json c{{"asked", i < 40}, {"rank", i < 5 ? Json(ranks[i]) : Json()}};
    cells.push_back(c);
  }
  EXPECT_EQ(dumps(summary(cells)),
            R"({"points": 49, "asked": 40, "found": 5, "avg": 4.6, "top3": 0.075, "top10": 0.1})");
  // With no cells there is nothing to divide by, so the figures become null and not zero.
  EXPECT_EQ(dumps(summary(Json::array())),
            R"({"points": 0, "asked": 0, "found": 0, "avg": null, "top3": null, "top10": null})");
  Json ties = Json::array();
  for (int r : {2, 2, 3, 2}) ties.push_back(Json{{"asked", true}, {"rank", r}});
  EXPECT_EQ(summary(ties)["avg"], 2.2);  // 2.25 to the even digit
}

TEST(LocalGrid, Match) {
  // The paid item is passed over, even though its title would fit the name lookup below at rank 1.
  // The last item has no type and no rank_group, yet it still counts, by its rank_absolute.
  Json items = loads(R"([
    {"type": "maps_paid_item", "title": "Ace Plumbing Ad", "rank_group": 1},
    {"type": "maps_search", "title": "Grace Plumbing Co", "rank_group": 2, "domain": "grace.example"},
    {"type": "maps_search", "title": "Joe's Plumbing", "rank_group": 3, "place_id": "P1",
     "phone": "+1 (555) 010-0199", "cid": 42},
    {"title": "No Type", "rank_absolute": 7, "domain": "www.joes.example"}
  ])");
  auto who = [](const char* j) { return loads(j); };
  EXPECT_EQ(match(items, who(R"({"place_id": "P1"})")),
            (std::pair<Json, std::string>{3, "Joe's Plumbing"}));
  // The stored cid is a number and the wanted one a string, so they must be compared in one form.
  EXPECT_EQ(match(items, who(R"({"cid": "42"})")).first, 3);
  EXPECT_EQ(match(items, who(R"({"host": "https://joes.example/contact"})")).first, 7);
  // Punctuation and the leading country code 1 are ignored.
  EXPECT_EQ(match(items, who(R"({"phone": "555.010.0199"})")).first, 3);
  EXPECT_EQ(match(items, who(R"({"name": "Ace Plumbing"})")).first, 2);  // inside "grace plumbing"
  EXPECT_EQ(match(items, who(R"({"name": "Nobody"})")),
            (std::pair<Json, std::string>{nullptr, ""}));
  EXPECT_EQ(match(nullptr, who(R"({"name": "x"})")).first, nullptr);
}

TEST(LocalGrid, ARankInWordsRanksTheBusinessNowhere) {
  Json items = loads(R"([
    {"type": "maps_search", "title": "Joe's Plumbing", "rank_group": "first", "place_id": "P1"},
    {"type": "maps_search", "title": "Ann's Plumbing", "rank_group": [2], "place_id": "P2"},
    {"type": "maps_search", "title": "Bo's Plumbing", "rank_absolute": 4, "place_id": "P3"}
  ])");
  // The business is still recognised and its title returned; only the unusable rank becomes null.
  EXPECT_EQ(match(items, loads(R"({"place_id": "P1"})")),
            (std::pair<Json, std::string>{nullptr, "Joe's Plumbing"}));
  EXPECT_EQ(match(items, loads(R"({"place_id": "P2"})")).first, nullptr);
  EXPECT_EQ(match(items, loads(R"({"place_id": "P3"})")).first, 4);
  // A grid record kept before holds whatever rank its answer gave.
  Json cells = loads(R"([{"asked": true, "rank": "first"}, {"asked": true, "rank": 3},
                         {"asked": true, "rank": {"group": 1}}])");
  // Only the numeric rank counts as found, while all three cells count as asked, so the shares are
  // 1 / 3, kept to three decimals.
  EXPECT_EQ(dumps(summary(cells)),
            R"({"points": 3, "asked": 3, "found": 1, "avg": 3.0, "top3": 0.333, "top10": 0.333})");
}

}  // namespace
}  // namespace zelto::local
