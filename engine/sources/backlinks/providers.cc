// The providers' table: secret item, display name, rating label, batch size
// and adapter of each.
#include "backlinks.h"

namespace zelto::backlinks {

// The ids tie this table to BATCH_AND_FETCH, to the choices of --provider and to the kind of the
// stored rows, so a change to one has to be made in all of them.
const std::vector<Provider> PROVIDERS = {
    {"ahrefs", "zelto-ahrefs-key", "Ahrefs", "URL Rating"},
    {"majestic", "zelto-majestic-key", "Majestic", "Trust Flow"},
    {"moz", "zelto-moz-token", "Moz", "Page Authority"},
    {"semrush", "zelto-semrush-key", "Semrush", "Authority Score"},
};

namespace {

struct Row {
  std::string_view id;
  int batch;
  Adapter fetch;
};

// Each id in PROVIDERS needs a row here, because job() calls the adapter from fetch_of without
// testing it for null.
const Row BATCH_AND_FETCH[] = {{"ahrefs", 100, ahrefs},
                               {"majestic", 100, majestic},
                               {"moz", 50, moz},
                               {"semrush", 1, semrush}};

}  // namespace

// The pointer leads into the static table; callers must not free it.
const Provider* provider_named(std::string_view id) {
  for (const auto& p : PROVIDERS)
    if (p.id == id) return &p;
  return nullptr;
}

int batch_of(std::string_view id) {
  for (const auto& r : BATCH_AND_FETCH)
    if (r.id == id) return r.batch;
  // One, not zero, so that job()'s loop still advances.
  return 1;
}

Adapter fetch_of(std::string_view id) {
  for (const auto& r : BATCH_AND_FETCH)
    if (r.id == id) return r.fetch;
  return nullptr;
}

}  // namespace zelto::backlinks
