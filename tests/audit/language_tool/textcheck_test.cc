// The language tool over real text, and textcheck() with the real tool and
// with small tools that fail: each leaves no "zelto-text-" folder behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include "audit/language_tool/language_tool.h"
#include "scratch_folder.h"

namespace zelto::textcheck {
namespace {

namespace fs = std::filesystem;

const std::string ENGLISH =
    "We will be glad to recieve your order before noon, and we pack every parcel by hand in our "
    "shop on the waterfront. Loose-leaf tea keeps best in a dark, dry and airtight tin, away "
    "from spices and coffee, and most green teas taste sweetest within six months.";

// Each test gets a temporary area of its own, so folders that other tests
// running at the same time make and remove are not counted.
class TextCheck : public ::testing::Test {
 private:
  testkit::TmpdirOfItsOwn tmp_{"zelto-textcheck-test"};
};

std::set<std::string> text_folders() {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
    std::string n = e.path().filename().string();
    if (n.starts_with("zelto-text-")) out.insert(n);
  }
  return out;
}

// A small executable tool written for one test.
fs::path tool(const std::string& name, const std::string& script) {
  fs::path p =
      fs::temp_directory_path() / ("zelto-tool-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(p) << "#!/bin/sh\n" << script << "\n";
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

Json items(bool check, const std::string& lang = "en") {
  return Json::array(
      {{{"id", "https://s.test/a"}, {"text", ENGLISH}, {"lang", lang}, {"check", check}}});
}

// The tokens the spelling checker reads: names of files, hosts, settings
// and variables are none of them.
TEST(Spellable, ProgramNamesAreNotWordsToSpell) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"recieve", true},
      {"Colour", true},
      {"don't", true},
      {"NASA", true},
      {"caf\xc3\xa9s", true},
      {"pdb.set_trace", false},
      {"handlers.py", false},
      {"close_fds", false},
      {"screenName", false},
      {"iPhone", false},
      {"utf8", false},
      {"docs.python.org", false},
      {"\xc3\xa9t\xc3\xa9Ok", false},
  };
  for (const auto& [word, want] : rows) EXPECT_EQ(spellable(word), want) << word;
}

TEST(Answer, RecognisesEnglishAndQuestionsMisspellings) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  Json a = answer(items(true, "fr"));
  const Json& item = a.at("https://s.test/a");
  EXPECT_EQ(item.at("lang"), "en");
  EXPECT_GT(item.at("hyp").at("en").get<double>(), 0.9);
  EXPECT_EQ(item.at("checked"), true);
  EXPECT_EQ(item.at("spell"), Json::array({"recieve"}));
  EXPECT_EQ(a.at("@grammar"), false);
}

// English written the British way is English: the words of either
// spelling are passed, and a misspelling is still questioned.
TEST(Answer, BritishAndAmericanSpellingsAreBothEnglish) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff") || !fs::exists("/usr/share/hunspell/en_GB.aff"))
    GTEST_SKIP() << "hunspell-en-us or hunspell-en-gb is not installed";
  const std::string text = ENGLISH +
                           " Our favourite colours were organised and labelled by the team, "
                           "whose favorite colors were organized and labeled too.";
  Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
  EXPECT_EQ(a.at("u").at("spell"), Json::array({"recieve"}));
}

// A token joined to another by a hyphen, a dot, a slash or a colon (a
// version, a file name, a module's path, a compound such as
// "dpkg-statoverride" the dictionary would split) is not read at all,
// where its parts were questioned one by one; a possessive "’s" is the
// word's own. A word set apart by a dash of two hyphens is still read.
TEST(Answer, HyphenatedAndDottedTokensAreReadWhole) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::string text = ENGLISH +
                           " The pre-1.0 releases kept the data’s layout, as the "
                           "notes in cut4.html and release-2.x say. This is a well-knwon "
                           "fault of the old build. Import std/tempfiles, or std::tmpfilez "
                           "in the other one, and the old build--seperate from it--stays.";
  Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
  EXPECT_EQ(a.at("u").at("spell"), Json::array({"recieve", "seperate"}));
}

// An English word the dictionaries lack is questioned when it reads as a
// dictionary word mistyped; a name or a term of the text is not. Each
// rule's rows hold words it passes beside typos it still finds.
TEST(Answer, MistypedWordsAreQuestionedAndNamesAndTermsAreNot) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  struct Rule {
    const char* what;
    std::vector<std::string> pass, questioned;
  };
  const std::vector<Rule> rules = {
      {"a slip of one letter, or two swapped, from a dictionary word",
       {},
       {"kerrnel", "chosing", "strippped", "varadic", "consective", "wtihout", "constrast",
        "interfers", "dimenion", "asigned", "preceeded", "interger", "seperate", "comming",
        "truely", "noticable", "writting"}},
      {"no dictionary word a slip away: a name or a term",
       {"cracklib", "libiconv", "anycast", "stringified", "untabified", "involutory", "gaiwan",
        "bancha", "fukamushi", "syslinux", "multilingualization"},
       {}},
      {"two letters left out of a long word",
       {"clientip", "trivariate"},
       {"lexographical", "heteroscedascity", "encounting"}},
      {"a slip at the first letter or at the ending is a word's other form",
       {"preinitialized", "lvalues", "kdialog", "colouriser", "absolutized", "systemd",
        "preconditioner", "unreference", "whitespaces", "remappings"},
       {"untill"}},
      {"a key struck for another only beside it, or a vowel for a vowel",
       {"anthy", "unparsable", "waitable", "wildmat"},
       {"seperate", "definately"}},
      {"four letters or fewer, or those with a plural s",
       {"popt", "zfs", "tty", "dbus", "imaps", "mozc", "vlan", "vite", "gzip", "enum"},
       {}},
      {"one of the commonest words with two letters swapped or one left out",
       {"tsc", "yml", "ith"},
       {"teh", "taht", "wich", "jsut", "adn", "thier"}},
      {"a key struck beside the first letter, or the first two swapped, of a word of five "
       "letters or more",
       {"kdialog", "lvalues", "jquery", "iframe", "ollama", "emacs", "vlan", "vite", "vhost"},
       {"wxample", "oerhaps", "vustomer", "rveryone", "ebtween", "rhink", "ehich", "gello"}},
      {"a z typed for an s; an s for the z after an i or a y is the other spelling",
       {"parallelise", "tokenise", "catalyse"},
       {"buzy", "exercize", "surprize", "comprize", "advize"}},
      {"opening on three consonants no English word opens on",
       {"stdin", "fflag", "xscrollcommand"},
       {"strippped", "snswer"}},
      {"a compound of two dictionary words or of a prefix and one",
       {"runlevel", "userspace", "subpattern", "subarrays", "bitfield", "broadcastable",
        "unnormalized", "manpage", "multiuser", "backend", "refcounted", "unsets"},
       {"chosing", "untill", "usefull"}},
      {"a word misspelt into two dictionary words: a doubled letter, a consonant slurred after "
       "a vowel, the ending -ful written as full",
       {"workflow", "upstream", "timestamp", "namespace", "callback"},
       {"suprise", "ballance", "greatfull", "thankfull", "enviroment"}},
      {"a function word run into a word: a space left out", {}, {"andthe", "everytime"}},
      {"an inflection of a dictionary word, British doubled l too",
       {"quarked", "casted", "seeked", "alphabetics", "journalling"},
       {"stoped", "occured", "programing", "begining", "hopeing"}},
      {"two slips of the ear: a doubled letter moved, a vowel slurred, a syllable added",
       {"refcounted", "colouriser", "preconditioner", "whitespaces", "journalling", "resizable",
        "shapelist", "unrepresentable"},
       {"tommorow", "diffrent", "publically"}},
      {"two slips of the ear from a word of seven letters or more: a blurred vowel, a letter "
       "doubled or written single, two swapped; a name or a term two slips from a word has "
       "another opening or ending, or an o or a u for another vowel",
       {"termios",    "optimset",  "globalns",  "distutils", "subdirs", "starttls", "multiset",
        "oregonator", "insecable", "uuencoded", "assignin",  "delattr", "clearok",  "guidata",
        "regexpi",    "freport",   "viridis",   "bessely",   "riemann", "lingard",  "quentel",
        "montanet",   "ronacher",  "melotti",   "kubelet",   "traefik"},
       {"definatly", "definetly", "occurance", "maintainance", "restaraunt", "imediatly",
        "aparantly", "aparance", "acomodation", "acomodate", "embarasment", "embarased",
        "seperatly", "mischevious", "basicly", "plagerize", "unfortunetly", "comitee", "sucesful"}},
      {"the first letter of a long word left out; a letter added there is a name's",
       {"kdialog", "lvalues", "ismark"},
       {"mportant"}},
      {"an ending put on a consonant's y, an h put after a word's t",
       {"imaps", "dbus"},
       {"copys", "heighth"}},
      {"a name given an ending after a mark, a possessive read on its name",
       {"gzip\u2019ed", "or\u2019ing", "i\u2019th", "cpu\u2019s"},
       {"applicaton\u2019s"}},
  };
  for (const Rule& rule : rules) {
    for (const auto& [words, questioned] :
         {std::pair{rule.pass, false}, std::pair{rule.questioned, true}}) {
      for (const std::string& word : words) {
        const std::string text = ENGLISH + " The " + word + " is set once at the start.";
        Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
        const Json want = questioned ? Json::array({"recieve", word}) : Json::array({"recieve"});
        EXPECT_EQ(a.at("u").at("spell"), want) << rule.what << ": " << word;
      }
    }
  }
}

// A word questioned at the opening of a sentence is named as opening it,
// its capital the sentence's; a capital inside a sentence is a name's.
TEST(Answer, WordsOpeningASentenceAreNamed) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::string text =
      "Recieve your parcel within two days. " + ENGLISH +
      " \"Wierd weather,\" said the courier.\nDefinately bring a coat, "
      "as Seperate parcels come later. Moday is late. Aslo, AIOS and "
      "LXQtt open no sentence with a capital's word.\nGonnett, G. H. wrote it. Jes\u00fasa "
      "read it, as did A. Pothenn.\nCharris SIL\nAslo see.";
  Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
  const Json spell = a.at("u").at("spell");
  EXPECT_EQ(a.at("u").at("opening"),
            Json::array({"Recieve", "Wierd", "Definately", "Moday", "Aslo"}))
      << spell.dump();
}

// A day or a month misspelt is named with its capital wherever it stands;
// one with its last two letters changed only where a date stands, as
// elsewhere it is a name built on the day's or the month's. A misspelling
// opening a sentence is named before a capitalised word the dictionaries
// take, unless it is as short as a given name; before one they lack it is
// a name and its surname.
TEST(Answer, MisspeltDaysMonthsAndOpeningsBesideNames) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::vector<std::pair<std::string, Json>> rows = {
      {"The shop opens on Mondey at nine.", Json::array({"Mondey"})},
      {"The fair is on 3 Decembar this year.", Json::array({"Decembar"})},
      {"We bake rye every Sundey for the market.", Json::array({"Sundey"})},
      {"The mill closed in Octobar 2024 for repairs.", Json::array({"Octobar"})},
      {"The market moved to Wensday this spring.", Json::array({"Wensday"})},
      {"The sale runs through Feburay and ends soon.", Json::array({"Feburay"})},
      {"We pick the first tea early Decmber each year.", Json::array({"Decmber"})},
      {"The shop stays shut until Thurday next week.", Json::array({"Thurday"})},
      {"Prices have held since Janaury last year.", Json::array({"Janaury"})},
      {"Aparently Google sends more visitors to the shop now.", Json::array({"Aparently"})},
      {"Somtimes Mary bakes the rye loaves herself.", Json::array({"Somtimes"})},
      {"Sundar Pichai once visited the old mill with his team.", Json::array()},
      {"Bjorn Reese is the author of the number support.", Json::array()},
      {"Filip Van Raemdonck wrote the first draft of it.", Json::array()},
      {"We met Rina Mondal and Lucia Aprile there, and friends in Junee wrote.", Json::array()},
      {"The band Octobre played at The Novembre café with Paolo Marchi.", Json::array()},
      {"The shop opens on Monday, on 3 December and every Sunday.", Json::array()},
      // A day misspelt at the fewest letters read for two slips, and a
      // misspelling as long as the longest given name is not.
      {"We bake rye every Teusdy for the market.", Json::array({"Teusdy"})},
      {"Actualy Google sends more visitors to the shop now.", Json::array({"Actualy"})},
      // A name that is a day cut short, beside the day misspelt.
      {"Frida Kahlo once painted the old mill by the river.", Json::array()},
      {"The shop stays open every Firday until nine.", Json::array({"Firday"})},
  };
  for (const auto& [sentence, opening] : rows) {
    const std::string text = ENGLISH + " " + sentence;
    Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
    EXPECT_EQ(a.at("u").at("opening"), opening) << sentence;
  }
}

// A name built on a day or a month is a date only where a number beside it
// makes one date with it, in one line: a day before it, a month's day or
// year after it. A number in the next table cell (a line of its own), on
// the next line, after a comma or a year before it makes no date.
TEST(Answer, ANameBesideANumberIsADateOnlyWhereTheyMakeOne) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::vector<std::pair<std::string, Json>> rows = {
      {"Rina Mondal\n12\nLucia Aprile\n9", Json::array()},
      {"Every week Rina Mondal, 3 loaves and a tart go to the school.", Json::array()},
      {"In 2024 Sundar Pichai visited the old mill with his team.", Json::array()},
      {"Our fair of 2024\nOctobre played at the fair that night.", Json::array()},
      {"Stall 4\nNovembre, a caf\u00e9 by the quay, opens late.", Json::array()},
      {"The fair is on 12 Mondey this year.", Json::array({"Mondey"})},
      {"The fair opens Decembar 3 this year.", Json::array({"Decembar"})},
      {"The fair opens Mondey, 3 December this year.", Json::array({"Mondey"})},
      {"The market closed after 21st Octobar for the winter.", Json::array({"Octobar"})},
  };
  for (const auto& [sentence, opening] : rows) {
    const std::string text = ENGLISH + "\n" + sentence;
    Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
    EXPECT_EQ(a.at("u").at("opening"), opening) << sentence;
  }
}

// A line in Title Case capitalises every word: a misspelling in it is
// named with its capital, as its small-letter twin is; a line of names,
// two words the dictionaries lack, is not, nor is a line too short to
// tell.
TEST(Answer, AMisspellingInATitleCaseHeadingIsNamed) {
  if (!fs::exists("/usr/share/hunspell/en_US.aff"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::vector<std::tuple<std::string, Json, Json>> rows = {
      {"How To Recieve Your Order Faster", Json::array({"Recieve"}), Json::array({"Recieve"})},
      {"How to Recieve Your Order from Us", Json::array({"Recieve"}), Json::array({"Recieve"})},
      {"how to recieve your order faster", Json::array(), Json::array()},
      {"Meet Bjorn Reese At The Fair", Json::array(), Json::array()},
      {"Recieve Orders", Json::array(), Json::array()},
  };
  for (const auto& [line, opening, headed] : rows) {
    const std::string text = ENGLISH + "\n" + line + "\n" + ENGLISH;
    Json a = answer(Json::array({{{"id", "u"}, {"text", text}, {"check", true}}}));
    EXPECT_EQ(a.at("u").at("opening"), opening) << line;
    EXPECT_EQ(a.at("u").at("headed"), headed) << line;
  }
}

// Words of other languages are read by their own dictionary only: the
// English reading of a word's shape is not put on them.
TEST(Answer, OtherLanguagesAreNotReadByTheEnglishShape) {
  if (!fs::exists("/usr/share/hunspell/fr_FR.aff") && !fs::exists("/usr/share/hunspell/fr.aff"))
    GTEST_SKIP() << "hunspell-fr is not installed";
  const std::string french =
      "Nous emballons chaque colis \u00e0 la main et nous serons heureux de recevoir votre "
      "commande avant midi. Le th\u00e9 en vrac se garde au sec, loin des \u00e9pices, et le "
      "gaiwan se rince \u00e0 l'eau chaude avant chaque infusion.";
  Json a = answer(Json::array({{{"id", "f"}, {"text", french}, {"lang", "fr"}, {"check", true}}}));
  EXPECT_EQ(a.at("f").at("spell"), Json::array({"gaiwan"}));
}

TEST(Answer, FrenchGrammarIsReadWhenTheCheckerIsInstalled) {
  if (!fs::exists("/usr/bin/grammalecte-cli") || !fs::exists("/usr/share/hunspell/fr_FR.aff"))
    GTEST_SKIP() << "grammalecte-cli or hunspell-fr is not installed";
  const std::string french =
      "Nous emballons chaque colis à la main dans notre boutique du port. Les chat noirs dorment "
      "sur le canapé pendant que nous pesons le thé vert, le thé noir et les tisanes du jardin. "
      "Conservez le thé dans une boîte hermétique, à l'abri de la lumière et de l'humidité.";
  Json a = answer(Json::array({{{"id", "f"}, {"text", french}, {"lang", "fr"}, {"check", true}}}));
  const Json& item = a.at("f");
  EXPECT_EQ(item.at("lang"), "fr");
  EXPECT_EQ(item.at("grammar_read"), true);
  // The agreement error, with the sentence that holds it (other entries
  // question the straight apostrophes).
  std::string sentence;
  for (const auto& g : item.at("grammar")) {
    if (g[1].get<std::string>().find("chat") != std::string::npos) sentence = g[0];
  }
  EXPECT_EQ(sentence,
            "Les chat noirs dorment sur le canapé pendant que nous pesons le thé vert, le thé noir "
            "et les tisanes du jardin.");
  EXPECT_FALSE(a.contains("@grammar"));
}

TEST(Answer, RecognitionOnlyReadsNoSpelling) {
  Json a = answer(items(false));
  EXPECT_FALSE(a.at("https://s.test/a").contains("checked"));
}

TEST_F(TextCheck, TheRealToolAnswersThroughTheBridge) {
  auto before = text_folders();
  RunOptions o;
  o.command = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m", "zelto_textcheck"};
  auto [a, note] = textcheck(items(false), o);
  EXPECT_EQ(note, "");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->at("https://s.test/a").at("lang"), "en");
  EXPECT_EQ(text_folders(), before);
}

// Items written as they come read as the same JSON text as the array of
// their objects, whatever their text holds.
TEST(Request, WritesWhatTheArrayOfItemsGives) {
  struct Item {
    const char* id;
    std::string text;
    const char* lang;
    bool check;
  } items[] = {
      {"https://s.test/a", ENGLISH, "en", false},
      {"https://s.test/\xc3\xa9t\xc3\xa9", "caf\xc3\xa9 \"quoted\" back\\slash\ttab\nline", "fr",
       true},
      {"https://s.test/c", std::string("nul \0 and bad \xff byte", 21), "", false},
  };
  Request r;
  Json array = Json::array();
  EXPECT_EQ(r.json(), dumps(array));
  for (const auto& it : items) {
    r.add(it.id, it.text, it.lang, it.check);
    array.push_back({{"id", it.id}, {"text", it.text}, {"lang", it.lang}, {"check", it.check}});
    EXPECT_EQ(r.json(), dumps(array));
  }
  EXPECT_EQ(r.size(), 3u);
}

TEST_F(TextCheck, ARequestRunsThroughTheBridge) {
  Request r;
  r.add("https://s.test/a", ENGLISH, "en", false);
  RunOptions o;
  o.command = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m", "zelto_textcheck"};
  auto [a, note] = textcheck(r, o);
  EXPECT_EQ(note, "");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->at("https://s.test/a").at("lang"), "en");
}

TEST_F(TextCheck, FailingToolsGiveTheirReasons) {
  struct Case {
    const char* why;
    std::string script;
    std::chrono::milliseconds limit;
    std::string note;
  };
  const std::string long_line(150, 'x');
  const std::vector<Case> cases = {
      {"exit 1 with two lines", "printf 'first\\nsecond\\n\\n' >&2; exit 1",
       std::chrono::seconds(5),
       "this computer's language tools (they stopped with an error: second)"},
      {"exit 0 without an answer", "exit 0", std::chrono::seconds(5),
       "this computer's language tools (they stopped with an error: no message)"},
      {"a long last line", "echo " + long_line + " >&2; exit 3", std::chrono::seconds(5),
       "this computer's language tools (they stopped with an error: " + long_line.substr(0, 100) +
           ")"},
      {"an error exit wins over an answer", "echo '{}' > \"$2\"; echo bad >&2; exit 2",
       std::chrono::seconds(5), "this computer's language tools (they stopped with an error: bad)"},
      {"an answer that is no JSON", "echo 'not json' > \"$2\"", std::chrono::seconds(5), NO_ANSWER},
      {"null answers nothing", "echo null > \"$2\"", std::chrono::seconds(5), ""},
      {"outliving the limit", "sleep 5 & sleep 5", std::chrono::milliseconds(200),
       "this computer's language tools (they did not finish in 200 milliseconds)"},
  };
  auto before = text_folders();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::path t = tool(std::to_string(n++), c.script);
    RunOptions o;
    o.command = {t.string()};
    o.limit = c.limit;
    auto [a, note] = textcheck(items(false), o);
    EXPECT_FALSE(a);
    EXPECT_EQ(note, c.note);
    fs::remove(t);
  }
  EXPECT_EQ(text_folders(), before);
}

// Batches started one after the other run while the caller goes on and
// answer in turn; one dropped unread is stopped, its folder removed.
TEST_F(TextCheck, StartedBatchesRunAlongAndOneDroppedIsStopped) {
  auto before = text_folders();
  const fs::path started =
      fs::temp_directory_path() / ("zelto-started-" + std::to_string(::getpid()));
  fs::path t = tool("along", "echo \"{\\\"n\\\": $(wc -c < \"$1\")}\" > \"$2\"");
  RunOptions o;
  o.command = {t.string()};
  Batch first = start(items(false), o);
  Batch second = start(items(false, "fr"), o);
  auto [a, note] = first.wait();
  auto [b, note_b] = second.wait();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, textcheck(items(false), o).first);
  EXPECT_EQ(a->at("n"), dumps(items(false)).size());
  EXPECT_EQ(b->at("n"), dumps(items(false, "fr")).size());
  fs::path slow = tool("slow", "echo $$ > \"" + started.string() + "\"; sleep 30");
  o.command = {slow.string()};
  const auto t0 = std::chrono::steady_clock::now();
  {
    Batch dropped = start(items(false), o);
    while (!fs::exists(started) || fs::file_size(started) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  std::ifstream pid_file(started);
  pid_t pid = 0;
  pid_file >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_NE(::kill(pid, 0), 0);  // gone, and reaped
  EXPECT_EQ(text_folders(), before);
  fs::remove(started);
  fs::remove(t);
  fs::remove(slow);
}

TEST_F(TextCheck, TheGrammarOffAnswerComesBackWhole) {
  fs::path t = tool("grammar", "echo '{\"@grammar\": false}' > \"$2\"");
  RunOptions o;
  o.command = {t.string()};
  auto [a, note] = textcheck(items(false), o);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, Json({{"@grammar", false}}));
  EXPECT_EQ(note, "");
  fs::remove(t);
}

}  // namespace
}  // namespace zelto::textcheck
