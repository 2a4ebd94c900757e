// Starting, ticking and stopping shares (see share_progress.h).
#include <algorithm>

#include "core/clock.h"
#include "core/digest.h"
#include "folders/secrets/secrets.h"
#include "outputs/pack/pack.h"
#include "records.h"
#include "share/mirror/mirror.h"
#include "share/share_links/share_links.h"
#include "share_progress.h"

namespace zelto::follow {

namespace {

constexpr double DAY_SECONDS = 86400;
constexpr std::size_t ID_BYTES = 6;
constexpr std::string_view KEY_LABEL = "Zelto Share Progress link";
constexpr std::string_view BLOB_PART = "progress";

// A missing member or one that is not text reads as "", so a damaged share does not throw here.
std::string text_of(const Json& s, const char* k) {
  return s.contains(k) && s[k].is_string() ? s[k].get<std::string>() : "";
}

// Seals the snapshot under the share's key and stores it; "" when stored,
// else the sentence of what failed.
std::string send(const Json& share, Json snap) {
  std::optional<std::string> key = secrets::secret_get(key_item(text_of(share, "id")));
  if (!key || key->empty())
    return "the key of this link is no longer in the system keyring, so it cannot be sent";
  // `snap` is this function's own copy, so the caller's snapshot stays unchanged. The value is
  // null while the share is live, which is why refresh() sets "until" before it sends.
  snap["until"] = share.value("until", Json());
  std::string sealed;
  try {
    // Compression comes before sealing because ciphertext does not shrink. A damaged key text
    // throws a Failure, which is an Error, so it comes back as a sentence like a failed upload.
    sealed =
        link::lock(link::key_bytes(*key), pack::gzip9(dumps(Json{{"follow", snap}})), link::TAG);
    mirror::put(text_of(share, "bid"), sealed, SEND_SECONDS);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Deletes a blob; false when the share service could not be asked.
bool remove_blob(const std::string& bid) {
  try {
    mirror::remove(bid, SEND_SECONDS);
    return true;
  } catch (const Error&) {
    return false;
  }
}

// What a share of a crawl folder that is gone sends: it ended there.
Json gone_snapshot(const Json& share, double now) {
  return Json{{"site", text_of(share, "host")},
              {"state", "interrupted"},
              {"stage", ""},
              {"urls", nullptr},
              {"left", nullptr},
              {"html", nullptr},
              {"ended_at", now},
              {"at", now},
              {"days", DAYS}};
}

Json answer_with(const std::string& id, double now) {
  // Reads the records again, after the change. "share" stays null when the answer holds no share
  // with this id.
  Json a = answer(read_records(), now);
  a["share"] = nullptr;
  for (const Json& s : a["shares"])
    if (s["id"] == id) a["share"] = s;
  return a;
}

// Sends one share's snapshot as a tick does; the share is updated in place.
void refresh(Json& s, double now) {
  Json snap;
  try {
    snap = snapshot(text_of(s, "run"), now);
  } catch (const Error&) {
    // Any Error from snapshot() is taken as a crawl that is gone, which ends a live share as
    // "interrupted".
    snap = gone_snapshot(s, now);
  }
  // Runs once, when a live share is first seen ended. Later ticks skip it, so "until" is not
  // pushed back: it stays at the end time plus DAYS times 86400 seconds.
  if (snap["state"] != "live" && s.value("state", "") == "live") {
    // A crawl whose checks ran again ended long before; its share ends now.
    if (snap["ended_at"].get<double>() < s.value("started", now)) snap["ended_at"] = now;
    s["state"] = snap["state"];
    s["ended"] = snap["ended_at"];
    s["until"] = snap["ended_at"].get<double>() + DAYS * DAY_SECONDS;
  }
  std::string error = send(s, snap);
  if (error.empty()) {
    s["sent"] = now;
    s["error"] = "";
    // Set only when a send after the end succeeded. Until then tick() keeps retrying, so a failed
    // upload does not leave the page showing a running crawl.
    if (s["state"] != "live") s["final_sent"] = true;
  } else {
    // "sent" keeps the time of the last success, and the share stays listed for another try.
    s["error"] = error;
  }
}

// A live share has a null "until" and is never due. A time equal to now is already due.
bool due(const Json& until, double now) {
  return until.is_number() && until.get<double>() <= now;
}

}  // namespace

Json get() {
  return answer(read_records(), now());
}

Json start(const std::string& run) {
  const double t = now();
  Json snap = snapshot(run, t);
  const std::string host = snap.value("site", "");
  if (snap["state"] != "live") {
    throw Failure("The crawl of " + host +
                  " is not running, so it has no progress to share: Share Progress follows a "
                  "crawl while it runs.");
  }
  std::string id;
  change_records([&](Json& r) {
    // A run already shared live keeps its id, key and address: starting again only refreshes it.
    // Ended shares of the same run are passed over.
    for (Json& s : r["shares"]) {
      if (text_of(s, "run") != run || s.value("state", "") != "live") continue;
      id = text_of(s, "id");
      refresh(s, t);
      return;
    }
    id = "f" + hex(link::secure_random(ID_BYTES));
    const std::string key = link::key_text(link::secure_random(link::KEY_BYTES));
    // The key must be in the store before the first send, because send() reads it back from there
    // by id.
    if (!secrets::secret_set(key_item(id), key, KEY_LABEL)) {
      throw Failure("The key of the shared link could not be kept: " +
                    (secrets::LAST_ERROR.empty() ? std::string("the keyring refused it")
                                                 : secrets::LAST_ERROR) +
                    ".");
    }
    const std::string bid = link::blob_id("follow-" + id, BLOB_PART);
    Json s = {{"id", id},         {"run", run},      {"host", host},
              {"state", "live"},  {"bid", bid},      {"address", mirror::link("v", bid)},
              {"started", t},     {"sent", nullptr}, {"ended", nullptr},
              {"until", nullptr}, {"error", ""}};
    std::string error = send(s, snap);
    // A first send that fails leaves nothing behind: the key is deleted and the share is not yet
    // in the list. refresh() differs, keeping the share and noting the error.
    if (!error.empty()) {
      secrets::secret_delete(key_item(id));
      throw Failure(error);
    }
    s["sent"] = t;
    r["shares"].push_back(std::move(s));
  });
  return answer_with(id, t);
}

Json stop(const std::string& id) {
  const double t = now();
  change_records([&](Json& r) {
    Json& shares = r["shares"];
    auto it = std::find_if(shares.begin(), shares.end(),
                           [&](const Json& s) { return text_of(s, "id") == id; });
    if (it == shares.end()) throw Failure("No crawl is shared as " + id + " on this computer.");
    // The blob is overwritten with an "off" notice instead of deleted, so someone who opens the
    // address learns that sharing stopped.
    Json off = {{"site", text_of(*it, "host")}, {"state", "off"}, {"at", t}, {"days", DAYS}};
    std::string error = send(*it, off);
    // Thrown before the key or the share is touched, so stop() can be called again.
    if (!error.empty()) throw Failure(error);
    // From here tick() needs only the blob id and the time to delete the notice. The key can go,
    // since nothing more is sealed with it.
    r["closing"].push_back({{"bid", text_of(*it, "bid")}, {"until", t + DAYS * DAY_SECONDS}});
    secrets::secret_delete(key_item(id));
    // Comes last, because the steps above still read the share through `it`.
    shares.erase(it);
  });
  return answer(read_records(), t);
}

Json tick() {
  const double t = now();
  change_records([&](Json& r) {
    Json kept = Json::array();
    for (Json& s : r["shares"]) {
      // A due share goes only once its blob is deleted, and its key after that. If the service
      // fails, the share is kept without a refresh and the next tick tries again.
      if (due(s.value("until", Json()), t)) {
        if (remove_blob(text_of(s, "bid"))) {
          secrets::secret_delete(key_item(text_of(s, "id")));
          continue;
        }
      } else if (s.value("state", "") == "live" || !s.value("final_sent", false)) {
        // A live share is sent at every tick, an ended one only until its final snapshot got
        // through; after that it waits for its "until".
        refresh(s, t);
      }
      kept.push_back(std::move(s));
    }
    r["shares"] = std::move(kept);
    Json closing = Json::array();
    for (Json& c : r["closing"]) {
      // The blob is deleted only when the first test holds, and the entry is dropped only if that
      // worked; otherwise it stays for a later tick.
      if (due(c.value("until", Json()), t) && remove_blob(text_of(c, "bid"))) continue;
      closing.push_back(std::move(c));
    }
    r["closing"] = std::move(closing);
  });
  return answer(read_records(), t);
}

}  // namespace zelto::follow
