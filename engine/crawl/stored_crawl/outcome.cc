/*
 * Carries a check's outcome from deferred to final and names its state. resolve() loops because a
 * Pending or a Later may itself yield another deferred outcome, and stops at the first Final.
 */
#include "outcome.h"

#include <cctype>

namespace zelto::checks {

Outcome Pending::done() {
  if (!done_) done_ = finish();
  return *done_;
}

Outcome Pending::take() {
  if (!done_) return finish();
  Outcome out = std::move(*done_);
  // Emptied because the value was moved out; a later call then runs finish() again instead of
  // returning a hollow outcome.
  done_.reset();
  return out;
}

Outcome later(std::function<Outcome()> fn, std::string basis) {
  auto l = std::make_shared<Later>();
  l->fn = std::move(fn);
  l->basis = std::move(basis);
  return l;
}

Final resolve(Outcome o) {
  while (true) {
    if (auto* f = std::get_if<Final>(&o)) return std::move(*f);
    if (auto* p = std::get_if<std::shared_ptr<Pending>>(&o)) {
      // The only holder takes the outcome: a copy of every finding would
      // live beside the one kept by done() until the Pending is let go.
      Outcome next = p->use_count() == 1 ? (*p)->take() : (*p)->done();
      o = std::move(next);
    } else {
      // The result lands in a local first: assigning to o may destroy the Later whose fn is still
      // running.
      Outcome next = std::get<std::shared_ptr<Later>>(o)->fn();
      o = std::move(next);
    }
  }
}

void store(Results& r, const std::string& id, Outcome o) {
  for (auto& [k, v] : r) {
    if (k == id) {
      v = std::move(o);
      return;
    }
  }
  r.emplace_back(id, std::move(o));
}

// The pointer leads into r, so a store() that appends may invalidate it.
const Outcome* find(const Results& r, const std::string& id) {
  for (const auto& [k, v] : r) {
    if (k == id) return &v;
  }
  return nullptr;
}

// The order of the tests decides: 3 findings give "found" even with pages not checkable, while 0
// findings, 5 judged and 2 not checkable give "partial".
std::string state_of(std::int64_t findings, std::int64_t judged, std::int64_t not_checkable) {
  if (findings > 0) return "found";
  if (judged == 0 && not_checkable > 0) return "cant";
  if (judged == 0) return "na";
  if (not_checkable > 0) return "partial";
  return "clean";
}

std::string state_of(const std::vector<Finding>& findings, std::int64_t judged,
                     std::int64_t not_checkable) {
  return state_of(static_cast<std::int64_t>(findings.size()), judged, not_checkable);
}

bool blocked_by_rendering(std::string_view state, std::string_view needs, std::int64_t rendered) {
  if (state != "cant" || rendered > 0) return false;
  std::string low;
  for (char c : needs) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low.find("render") != std::string::npos;
}

}  // namespace zelto::checks
