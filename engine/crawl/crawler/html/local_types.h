// The schema.org types that count as a local business: LocalBusiness and
// its subtypes, 150 names, the ten food establishments among them apart.
// One list for every reader: the page facts the window's Locations view
// shows and the local business checks judge the same pages, so a Dentist
// or an AutoRepair page is a location page to both.
#pragma once

#include <set>
#include <string>

namespace zelto::crawl {

// The food establishments: "FoodEstablishment", "Bakery", "Restaurant"...
const std::set<std::string>& food_types();
// Every local business type, the food establishments included.
const std::set<std::string>& local_business_types();

}  // namespace zelto::crawl
