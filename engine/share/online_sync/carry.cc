// Credentials carried between this computer and the account: the listing
// of what each side holds, sending this computer's to the account and
// bringing the account's here. Values cross only inside the JSON bodies of
// these requests; they are never written to a file or a log, and the
// answers name services, never values.
#include <algorithm>
#include <fstream>
#include <set>

#include "core/files.h"
#include "core/percent.h"
#include "folders/secrets/secrets.h"
#include "online_sync.h"
#include "sources/connect/connect.h"
#include "sources/google/google.h"

namespace zelto::online {

namespace {

// Lists, sends and brings credentials, and answers with service names grouped by outcome, plus a
// "failed" object that maps a name to one of these reasons. Both transfers start in checked(),
// then take "google" out of the service list, because the connect functions carry the other
// services while Google sign-ins have rules of their own. send() refuses Google outright; bring()
// merges the account's Google records into the local store one by one. Members of an answer that
// are absent or of the wrong type are read as empty.
constexpr const char* NONE_HERE = "this computer holds none";
constexpr const char* NOT_CARRIED = "Zelto does not carry it between computers";
constexpr const char* GOOGLE_STAYS =
    "a Google sign-in stays where it was made: sign in to Google in Zelto Online";
constexpr const char* NONE_ONLINE = "Zelto Online holds none";
constexpr const char* GOOGLE_ONLINE_ONLY =
    "Zelto Online's Google sign-in works only in Zelto Online: sign in to Google on this computer";
constexpr const char* NOT_KEPT = "the system keyring did not keep it";

bool truthy(const Json& v) {
  return !connect::falsy(v);
}

// The empty array for an absent or mistyped member lets callers loop over the result without a
// check.
Json list_or_empty(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_array() ? o[key] : Json::array();
}

Json object_or_empty(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_object() ? o[key] : Json::object();
}

// A string comes back without quotes and anything else as its JSON text, so the result can serve
// as a key of "failed" whatever the service put in its list.
std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

std::vector<std::string> texts(const Json& spec, const char* key) {
  std::vector<std::string> out;
  for (const Json& v : list_or_empty(spec, key))
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// Once checked() has returned one, password and services are not empty. replace may be empty, and
// then a differing Google sign-in on this computer is left alone.
struct Checked {
  std::string password;
  std::vector<std::string> services, replace;
};

// Throws before a request is made. Entries that are not strings are dropped first, so a services
// list of [1, null] counts as empty and is refused.
Checked checked(const Json& spec) {
  Checked c;
  if (spec.is_object() && spec.contains("password") && spec["password"].is_string())
    c.password = spec["password"].get<std::string>();
  if (c.password.empty()) throw Failure("Type the password of your Zelto Online account.");
  c.services = texts(spec, "services");
  if (c.services.empty()) throw Failure("Check at least one connection.");
  c.replace = texts(spec, "replace");
  return c;
}

bool holds(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

Json without_google(const std::vector<std::string>& services) {
  Json out = Json::array();
  for (const auto& s : services)
    if (s != "google") out.push_back(s);
  return out;
}

// Each gap on the way to the token gives "", so two sides that both lack one compare as equal in
// bring().
std::string refresh_token(const Json& accounts, const std::string& email) {
  if (!accounts.is_object() || !accounts.contains(email)) return "";
  const Json& record = accounts[email];
  return record.is_object() && record.contains("refresh_token") &&
                 record["refresh_token"].is_string()
             ? record["refresh_token"].get<std::string>()
             : "";
}

}  // namespace

// An unreadable file, broken JSON and an absent id all give "", which keys() reports as having no
// client.
std::string google_client_id() {
  std::string text;
  if (!try_read_file(connect::client_file(), text)) return "";
  try {
    Json file = loads(text);
    if (!file.is_object()) return "";
    // "installed" wins over "web", and without either the top level itself is searched:
    // {"installed": {"client_id": "abc"}} and {"client_id": "abc"} both give "abc".
    Json chosen = file;
    if (file.contains("installed") && truthy(file["installed"])) {
      chosen = file["installed"];
    } else if (file.contains("web") && truthy(file["web"])) {
      chosen = file["web"];
    }
    if (!chosen.is_object() || !chosen.contains("client_id") || !truthy(chosen["client_id"]))
      return "";
    return text_of(chosen["client_id"]);
  } catch (const std::exception&) {
    return "";
  }
}

Json keys() {
  const std::string client = google_client_id();
  const Json listing =
      Online().json("GET", "/api/sync/keys?google_client=" + percent_encode(client, "/"));
  const Json have = connect::carry_have();
  const Json online = object_or_empty(listing, "keys");
  Json rows = Json::array();
  Json missing = Json::array();
  // Rows follow the order of the carry table, so a service that the account lists but the table
  // lacks gets no row. One that neither side mentions is skipped.
  for (const auto& entry : connect::carry_table()) {
    const std::string service(entry.service);
    if (!online.contains(service) && !have.contains(service)) continue;
    Json row = {{"service", service},
                {"online", online.contains(service) ? online[service] : Json()},
                {"here", have.contains(service) ? have[service] : Json()}};
    // Only this direction counts as missing: a value online and none here adds the name, while a
    // value held only here gives a row and nothing more.
    if (truthy(row["online"]) && !truthy(row["here"])) missing.push_back(service);
    rows.push_back(std::move(row));
  }
  const Json store = google::google_store();
  std::vector<std::string> here;
  const Json accounts = object_or_empty(store, "accounts");
  // Only the addresses are taken; the records, which hold the refresh tokens, stay out of the
  // answer.
  for (const auto& [email, record] : accounts.items()) here.push_back(email);
  Json google = {{"online", Json::array()},
                 {"usable", Json::array()},
                 {"here", here},
                 {"client", !client.empty()}};
  bool lacking = false;
  for (const Json& g : list_or_empty(listing, "google")) {
    const std::string email = g.is_object() ? text_of(g.value("email", Json(""))) : "";
    google["online"].push_back(email);
    if (g.is_object() && g.value("usable", false) == true) google["usable"].push_back(email);
    // One listed account that is absent here is enough, and "google" is then added a single time
    // after the loop.
    if (!holds(here, email)) lacking = true;
  }
  if (lacking) missing.push_back("google");
  const Json c = conf();
  return {{"keys", rows},
          {"google", google},
          {"missing", missing},
          {"offered", truthy(c.value("keys_offered", Json()))}};
}

Json send(const Json& spec) {
  const Checked c = checked(spec);
  // carry_get is not asked for "google"; that name gets its fixed reason below.
  const Json got = connect::carry_get(without_google(c.services));
  Json body = {
      {"password", c.password}, {"values", object_or_empty(got, "values")}, {"replace", c.replace}};
  const Json answer = Online().json("POST", "/api/sync/keys/send", &body);
  Json failed = object_or_empty(answer, "failed");
  // The order of these assignments decides which reason is shown, since a later one replaces an
  // earlier one under the same name. The service's own reasons come first and can be overwritten
  // by the ones set here.
  for (const Json& name : list_or_empty(got, "missing")) failed[text_of(name)] = NONE_HERE;
  for (const Json& name : list_or_empty(got, "refused")) failed[text_of(name)] = NOT_CARRIED;
  for (const Json& name : list_or_empty(answer, "refused")) failed[text_of(name)] = NOT_CARRIED;
  if (holds(c.services, "google")) failed["google"] = GOOGLE_STAYS;
  return {{"sent", list_or_empty(answer, "written")},
          {"kept", list_or_empty(answer, "kept")},
          {"same", list_or_empty(answer, "same")},
          {"failed", failed}};
}

Json bring(const Json& spec) {
  const Checked c = checked(spec);
  const bool google_too = holds(c.services, "google");
  Json body = {{"password", c.password},
               {"services", without_google(c.services)},
               {"google", google_too},
               {"google_client", google_client_id()}};
  const Json answer = Online().json("POST", "/api/sync/keys/bring", &body);
  // Without this check a null answer would read as empty lists throughout, and the user would see
  // a result with nothing brought and nothing failed.
  if (!answer.is_object())
    throw Error("Zelto Online's answer to the bringing is not a JSON object.");
  const std::set<std::string> replace(c.replace.begin(), c.replace.end());
  // The outcome's lists are extended with "google" further down, so the final answer covers both
  // routes.
  Json outcome = connect::carry_put(object_or_empty(answer, "values"), replace);
  Json failed = object_or_empty(outcome, "failed");
  for (const Json& name : list_or_empty(answer, "missing")) failed[text_of(name)] = NONE_ONLINE;
  for (const Json& name : list_or_empty(answer, "refused")) failed[text_of(name)] = NOT_CARRIED;
  for (const Json& name : list_or_empty(outcome, "refused")) failed[text_of(name)] = NOT_CARRIED;
  if (google_too) {
    const Json g = object_or_empty(answer, "google");
    if (g.empty()) {
      failed["google"] = GOOGLE_ONLINE_ONLY;
    } else {
      Json store = google::google_store();
      // The member must be an object before the reference below is taken. That reference points
      // into store, so changing local changes what google_store_write saves.
      if (!store.contains("accounts") || !store["accounts"].is_object())
        store["accounts"] = Json::object();
      Json& local = store["accounts"];
      std::vector<std::string> fresh;
      bool all_same = true;
      for (const auto& [email, record] : g.items()) {
        const std::string theirs = refresh_token(g, email), mine = refresh_token(local, email);
        // Equal tokens need no work. A differing one is taken when the account is absent here or
        // the user agreed to replace "google"; otherwise the local one stays. For example, with a
        // the same on both sides and b differing without replace, nothing is fresh and the result
        // is "kept"; with b absent here, only b is written and the result is "written".
        if (theirs == mine) continue;
        all_same = false;
        if (!local.contains(email) || replace.count("google")) fresh.push_back(email);
      }
      if (fresh.empty()) {
        outcome[all_same ? "same" : "kept"].push_back("google");
      } else {
        // Only the fresh records are copied, so accounts that exist only on this computer survive
        // the merge.
        for (const auto& email : fresh) local[email] = g[email];
        google::google_store_write(store);
        // The store is read back and each token compared, so "written" is reported only when the
        // write can be seen to have taken.
        const Json after = object_or_empty(google::google_store(), "accounts");
        bool kept = true;
        for (const auto& email : fresh)
          kept = kept && refresh_token(after, email) == refresh_token(g, email);
        if (kept) {
          outcome["written"].push_back("google");
        } else {
          failed["google"] =
              secrets::LAST_ERROR.empty() ? std::string(NOT_KEPT) : secrets::LAST_ERROR;
        }
      }
    }
  }
  // Bringing settles the offer just as offered() does, even when some services failed; an
  // exception earlier leaves the flag as it was.
  conf_change([](Json& c) { c["keys_offered"] = true; });
  return {{"brought", list_or_empty(outcome, "written")},
          {"kept", list_or_empty(outcome, "kept")},
          {"same", list_or_empty(outcome, "same")},
          {"failed", failed}};
}

}  // namespace zelto::online
