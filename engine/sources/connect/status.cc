// What is connected. Everything comes from stored state except one token
// refresh per signed-in Google account, where a refusal (400 or 401) marks
// the account as revoked. Only flags, names, hosts and e-mail addresses
// reach the answer.
#include "connect.h"
#include "folders/secrets/secrets.h"
#include "sources/bing/bing.h"
#include "sources/clarity/clarity.h"
#include "sources/client/client.h"
#include "sources/google/google.h"

namespace zelto::connect {

namespace {

bool refused(const std::string& account) {
  try {
    google::google_token(account);
  } catch (const sources::HttpStatusError& e) {
    return e.status == 400 || e.status == 401;
  } catch (const std::exception&) {
    // Offline, late or an answer of another kind: not a refusal.
  }
  return false;
}

Json google_state() {
  Json st = google::google_store();
  Json accounts = Json::array();
  Json revoked = Json::array();
  for (const auto& [email, record] : st["accounts"].items()) {
    accounts.push_back(email);
    if (refused(email)) revoked.push_back(email);
  }
  // Where the installation's own OAuth client file is looked for, read
  // again on every status, so a file put there counts without a restart.
  const std::filesystem::path client = client_file();
  return Json{{"client", std::filesystem::exists(client)},
              {"client_file", client.string()},
              {"connected", !accounts.empty()},
              {"email", st.value("default", "")},
              {"accounts", accounts},
              {"expired", !accounts.empty() && revoked.size() == accounts.size()},
              {"revoked", revoked}};
}

}  // namespace

Json status() {
  Json google = google_state();
  Json keys = Json::object();
  Json where = Json::object();
  for (const Service& s : services()) {
    keys[std::string(s.word)] = secrets::secret_get(s.item).has_value();
    where[std::string(s.word)] = s.help;
  }
  Json bing = Json::array();
  for (const Json& k : bing::bing_keys()) bing.push_back(k.value("name", ""));
  // Each saved Clarity project by its site and name; its token stays stored.
  Json clarity = Json::array();
  for (const Json& t : clarity::tokens()) {
    clarity.push_back({{"host", t.value("host", "")}, {"name", t.value("name", "")}});
  }
  Json record = sites_record();
  Json sites = record.is_object() && record.contains("sites") ? record["sites"] : Json::object();
  // No service works with a key built into the program: every key is the
  // user's own, so "builtin" stays empty.
  Json answer = {{"ok", true},   {"google", google},   {"keys", keys},   {"builtin", Json::array()},
                 {"bing", bing}, {"clarity", clarity}, {"where", where}, {"sites", sites}};
  if (std::string trouble = sites_trouble(); !trouble.empty()) answer["say"] = trouble;
  return answer;
}

}  // namespace zelto::connect
