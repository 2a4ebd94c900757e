// Saving and forgetting keys in a scratch secrets file; named Bing keys
// proved against the Bing stand-in.
#include <thread>

#include "bing_standin.h"
#include "connect_fixture.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/bing/bing.h"
#include "sources/clarity/clarity.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

using Keys = testing::Scratch;

// The names in stored order, which is the order the key list is shown in and the one the tests
// compare.
std::vector<std::string> bing_names() {
  std::vector<std::string> names;
  for (const Json& k : bing::bing_keys()) names.push_back(k["name"]);
  return names;
}

TEST_F(Keys, TheCommonPathChecksTheKeysForm) {
  struct Case {
    const char* why;
    std::string input;
    bool kept;
  };
  // White space around a key is cut off, but white space within it, the no-break space included,
  // refuses it. The limit counts characters: 200 letters k and 200 two-byte letters are 600 bytes
  // but 400 characters, so they pass. The no-break case is split into two literals because
  // "\xa0cd" would be read as one long hex escape.
  const Case cases[] = {
      {"surrounding white space is trimmed", "  \tabc123\n", true},
      {"400 characters are allowed", std::string(400, 'k'), true},
      {"400 characters, not bytes",
       std::string(200, 'k') +
           [] {
             std::string e;
             for (int i = 0; i < 200; ++i) e += "\xc3\xa9";
             return e;
           }(),
       true},
      {"401 characters are not", std::string(401, 'k'), false},
      {"empty", "   ", false},
      {"a space inside", "ab cd", false},
      {"a no-break space inside",
       "ab\xc2\xa0"
       "cd",
       false},
      {"a line break inside", "ab\ncd", false},
  };
  for (const Case& c : cases) {
    // Without this, a refused case would find the key kept by the case before it.
    secrets::secret_delete("zelto-ahrefs-key");
    if (c.kept) {
      EXPECT_EQ(key_set("ahrefs", c.input), Json({{"ok", true}})) << c.why;
      EXPECT_EQ(secrets::secret_get("zelto-ahrefs-key"), strip(c.input)) << c.why;
    } else {
      // answer() turns the Refusal into a JSON line; key_set() called directly throws it, as
      // checked after the loop.
      EXPECT_EQ(Json::parse(answer({"key-set", "ahrefs"}, c.input)),
                Json({{"ok", false}, {"error", "Not a valid API key."}}))
          << c.why;
      EXPECT_EQ(secrets::secret_get("zelto-ahrefs-key"), std::nullopt) << c.why;
    }
  }
  EXPECT_THROW(key_set("ahrefs", "a b"), Refusal);
  try {
    key_set("Ahrefs", "k");
    FAIL() << "a word in capitals is no service";
  } catch (const Refusal& e) {
    EXPECT_STREQ(e.what(), "unknown service Ahrefs");
  }
}

TEST_F(Keys, NoAnswerHoldsAPlantedValue) {
  std::vector<std::string> planted;
  for (const Service& s : services()) {
    // The value holds the service's word, so a failing check shows whose key came out.
    std::string value = "PLANTED" + std::string(s.word) + "x9";
    planted.push_back(value);
    secrets::secret_set(s.item, value, s.label);
  }
  // Status is asked first, while each service still has its planted key; the later commands may
  // change what is saved.
  std::vector<std::string> answers = {answer({"status"}, "")};
  // The inputs themselves carry planted values in forms that are refused: a key with a space, a
  // named key with spaces, and text that is not JSON. An error that quoted its input would be
  // caught below.
  answers.push_back(answer({"key-set", "ahrefs"}, "  " + planted[8] + " x"));
  answers.push_back(answer({"key-set", "bing"}, R"({"name": "", "key": "a b PLANTEDbingx9"})"));
  answers.push_back(answer({"site-set", "example.com"}, planted[2]));
  answers.push_back(answer({"key-delete", "bing", "--host", "nobody"}, ""));
  Json st = Json::parse(answers.front());
  for (const auto& [word, on] : st["keys"].items()) EXPECT_EQ(on, true) << word;
  for (const std::string& a : answers) {
    for (const std::string& p : planted) EXPECT_EQ(a.find(p), std::string::npos) << a;
  }
}

TEST_F(Keys, DeletingForgetsTheServicesItem) {
  secrets::secret_set("zelto-moz-token", "t", "x");
  // A service with a single key has no use for the second argument, so a name given there does not
  // stop the deletion.
  EXPECT_EQ(key_delete("moz", "ignored"), Json({{"ok", true}}));
  EXPECT_EQ(secrets::secret_get("zelto-moz-token"), std::nullopt);
  EXPECT_EQ(key_delete("moz", ""), Json({{"ok", true}})) << "nothing saved is still ok";
}

TEST_F(Keys, DeletingOneBingKeyByItsExactName) {
  bing::bing_keys_write(
      {Json{{"name", "Agency"}, {"key", "K1"}}, Json{{"name", "Client"}, {"key", "K2"}}});
  // A name that matches nothing is not an error; the answer lists the names as they still are.
  EXPECT_EQ(key_delete("bing", "agency")["names"], Json({"Agency", "Client"})) << "case counts";
  EXPECT_EQ(key_delete("bing", "Agency")["names"], Json({"Client"}));
  EXPECT_EQ(key_delete("bing", "Client")["names"], Json::array());
  EXPECT_EQ(secrets::secret_get(bing::KEY_ITEM), std::nullopt) << "the last key takes the item";
  bing::bing_keys_write({Json{{"name", "Agency"}, {"key", "K1"}}});
  // Without a name there is no list to report, so the answer holds "ok" alone.
  EXPECT_EQ(key_delete("bing", ""), Json({{"ok", true}}));
  EXPECT_EQ(secrets::secret_get(bing::KEY_ITEM), std::nullopt) << "no name: the whole item";
}

TEST_F(Keys, APlainFirstKeyTurnsIntoTheNamedList) {
  bing::testing::BingStandIn bing;
  bing.sites["K2"] = Json::parse(R"({"d": [{"Url": "https://example.com/"}]})");
  bing.sites["K3"] = Json::parse(R"({"d": []})");
  EXPECT_EQ(key_set("bing", "K1"), Json({{"ok", true}}));
  // The plain key becomes the first entry under a fixed name, and the new key, sent without a
  // name, is called after its place in the list, 2.
  EXPECT_EQ(key_set("bing", R"({"key": "K2"})")["names"],
            Json({"Your first key", "Bing account 2"}));
  EXPECT_EQ(key_set("bing", R"({"name": "Agency", "key": "K2"})")["names"],
            Json({"Your first key", "Agency"}))
      << "the same key moves to the end under its new name";
  EXPECT_EQ(key_set("bing", R"({"name": "Your first key", "key": "K3"})")["names"],
            Json({"Agency", "Your first key"}))
      << "a name in use is replaced, last";
  // The list went from first K1 and account 2 K2, to first K1 and Agency K2, to Agency K2 and
  // first K3. Neither a key nor a name appears twice, and the entry just saved is last.
  EXPECT_EQ(bing::bing_keys().back()["key"], "K3");
}

TEST_F(Keys, ANamedBingKeyIsProvedFirst) {
  bing::testing::BingStandIn bing;
  bing::bing_keys_write({Json{{"name", "Agency"}, {"key", "K1"}}});
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {R"({"name": "x", "key": "UNKNOWN"})",
       "API key not valid. Check it in Bing Webmaster Tools, Settings, API access."},
      {R"({"name": "x", "key": "a b"})", "Not a valid API key."},
      {R"({"name": "x"})", "Not a valid API key."},
      {"{not json", "Not a valid API key."},
  };
  for (const Case& c : cases) {
    Json a = Json::parse(answer({"key-set", "bing"}, c.input));
    EXPECT_EQ(a, Json({{"ok", false}, {"error", c.error}})) << c.input;
  }
  EXPECT_EQ(bing_names(), std::vector<std::string>{"Agency"}) << "a refused key changes nothing";
}

TEST_F(Keys, TwoWindowsAddingBingKeysBothKeepTheirs) {
  bing::testing::BingStandIn bing;
  // The sites are all filled in before the first thread starts, since the threads' requests read
  // them.
  for (int i = 0; i < 6; ++i) bing.sites["K" + std::to_string(i)] = Json::parse(R"({"d": []})");
  std::vector<std::thread> adders;
  for (int i = 0; i < 6; ++i) {
    adders.emplace_back([i] {
      std::string n = std::to_string(i);
      // For i = 3 the pieces join to {"name": "N3", "key": "K3"}. Each call reads the list, adds
      // its entry and writes the list back; if two calls overlapped in this, the later write would
      // drop the other's key and fewer than 6 names would be left.
      key_set("bing", R"({"name": "N)" + n + R"(", "key": "K)" + n + R"("})");
    });
  }
  for (auto& t : adders) t.join();
  EXPECT_EQ(bing_names().size(), 6u);
}

// Clarity tokens go by their name or by their site's host; a host takes
// every token kept for that site, and comparisons are exact.
TEST_F(Keys, DeletingClarityTokensByNameOrBySiteHost) {
  const Json kept = Json::parse(R"([
    {"name": "Shop", "key": "k1", "host": "shop.example"},
    {"name": "Shop again", "key": "k2", "host": "shop.example"},
    {"name": "Blog", "key": "k3", "host": "blog.example"},
    {"name": "shop.example", "key": "k4", "host": "other.example"},
    {"name": "Old", "key": "k5"}
  ])");
  struct Case {
    const char* why;
    std::string name;
    std::vector<std::string> left;
  };
  // "shop.example" is the host of k1 and k2 and the name of k4, so all three go and k3 and k5
  // stay. "Old" has no host, and a missing host must not match or fail.
  const Case cases[] = {
      {"a site host takes its tokens and a token of that name", "shop.example", {"Blog", "Old"}},
      {"a name takes that token alone", "Blog", {"Shop", "Shop again", "shop.example", "Old"}},
      {"a token with no host goes by its name",
       "Old",
       {"Shop", "Shop again", "Blog", "shop.example"}},
      {"a host differing in case takes nothing",
       "Shop.Example",
       {"Shop", "Shop again", "Blog", "shop.example", "Old"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the full list again, because the case before it removed tokens.
    clarity::tokens_write(kept.get<std::vector<Json>>());
    // The word goes in by --host whether it is a site's host or a token's name.
    Json a = Json::parse(answer({"key-delete", "clarity", "--host", c.name}, ""));
    Json want = {{"ok", true}, {"names", c.left}};
    EXPECT_EQ(a, want) << c.why;
    // The store is read back as well, so an answer that lists the right names without saving them
    // would fail.
    std::vector<std::string> stored;
    for (const Json& r : clarity::tokens()) stored.push_back(r["name"]);
    EXPECT_EQ(stored, c.left) << c.why;
  }
  clarity::tokens_write({Json{{"name", "Only"}, {"key", "k"}, {"host", "only.example"}}});
  EXPECT_EQ(Json::parse(answer({"key-delete", "clarity", "--host", "only.example"}, "")),
            Json({{"ok", true}, {"names", Json::array()}}));
  EXPECT_EQ(secrets::secret_get("zelto-clarity-token"), std::nullopt)
      << "the last token gone takes the item";
}

}  // namespace
}  // namespace zelto::connect
