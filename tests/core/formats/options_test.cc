#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "core/options.h"
#include "python_oracle.h"

namespace zelto {
namespace {

OptionParser crawl_parser() {
  OptionParser p("zelto_crawl", "Crawl a site.");
  p.positional("start", "the start URL");
  p.positional("out", "the output folder", true);
  p.option("--rps", "requests per second", {.default_value = "2", .type = OptionType::Float});
  p.flag("--resume", "resume the crawl in OUT", "-r");
  p.option("--include", "keep URLs matching", {.repeat = true});
  p.option("--order", "visit order", {.choices = {"a", "b"}});
  p.option("--max-pages", "stop after this many pages",
           {.type = OptionType::Int, .short_name = "-m"});
  p.flag("--verbose", "say more", "-v");
  return p;
}

struct Good {
  std::vector<std::string> args;
  std::string dest;
  std::string value;  // expected get(dest); "true" for a flag
  const char* why;
};

const Good kGood[] = {
    {{"http://x"}, "start", "http://x", "one positional"},
    {{"http://x"}, "rps", "2", "default value"},
    {{"--rps", "3", "u"}, "rps", "3", "option then value"},
    {{"--rps=3.5", "u"}, "rps", "3.5", "--opt=value"},
    {{"--rp", "4", "u"}, "rps", "4", "unique prefix"},
    {{"--max", "7", "u"}, "max_pages", "7", "prefix of a dashed name; dest uses _"},
    {{"-m", "-5", "u"}, "max_pages", "-5", "a negative number is a value"},
    {{"-m5", "u"}, "max_pages", "5", "short option with the value attached"},
    {{"-m=6", "u"}, "max_pages", "6", "short option with ="},
    {{"u", "--rps", "1", "--rps", "2"}, "rps", "2", "the last of a repeated single option wins"},
    {{"-rv", "u"}, "verbose", "true", "short flags written together"},
    {{"--res", "u"}, "resume", "true", "flag by prefix"},
    {{"u", "--", "-o-"}, "out", "-o-", "after -- a dash word is positional"},
    {{"--", "-start-"}, "start", "-start-", "-- before every positional"},
    {{"--rps", " 1e3 ", "u"}, "rps", " 1e3 ", "float with blanks as Python's float() takes"},
    {{"--max-pages", "1_000", "u"}, "max_pages", "1_000", "int with _ as Python's int() takes"},
    {{"--order", "b", "u"}, "order", "b", "a valid choice"},
    {{"--include=", "u"}, "include", "", "explicit empty value"},
    {{"u", "with space"}, "out", "with space", "value words"},
    {{"--rps", "-.5", "u"}, "rps", "-.5", "negative fraction is a value"},
};

TEST(Options, AcceptedCommandLines) {
  OptionParser p = crawl_parser();
  for (const Good& c : kGood) {
    SCOPED_TRACE(c.why);
    Options o = p.parse(c.args);
    if (c.value == "true") {
      EXPECT_TRUE(o.flag(c.dest));
    } else {
      EXPECT_EQ(o.get(c.dest, "<none>"), c.value);
    }
  }
}

TEST(Options, ValuesRepeatsRestAndTypes) {
  OptionParser p = crawl_parser();
  Options o = p.parse({"--include", "a", "u", "--include=b", "o", "--", "x", "-y"});
  EXPECT_EQ(o.all("include"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o.get("start"), "u");
  EXPECT_EQ(o.get("out"), "o");
  EXPECT_EQ(o.rest(), (std::vector<std::string>{"x", "-y"}));
  EXPECT_FALSE(o.flag("resume"));
  EXPECT_TRUE(o.has("rps"));
  EXPECT_FALSE(o.has("order"));
  EXPECT_FALSE(o.maybe("order"));
  EXPECT_DOUBLE_EQ(o.get_float("rps"), 2.0);
  EXPECT_EQ(o.get_int("max_pages", 9), 9);
  EXPECT_EQ(p.parse({"-m", "1_000", "u"}).get_int("max_pages"), 1000);
  EXPECT_THROW(o.get_int("start"), ParseError);

  OptionParser extra("tool");
  extra.positional("cmd", "what to do").allow_extra();
  EXPECT_EQ(extra.parse({"run", "a", "b"}).rest(), (std::vector<std::string>{"a", "b"}));
}

struct Bad {
  std::vector<std::string> args;
  const char* message;
};

const Bad kBad[] = {
    {{}, "the following arguments are required: start"},
    {{"--rps", "1"}, "the following arguments are required: start"},
    {{"u", "o", "extra"}, "unrecognized arguments: extra"},
    {{"--bogus", "u", "--zz=1"}, "unrecognized arguments: --bogus --zz=1"},
    {{"-x", "u"}, "unrecognized arguments: -x"},
    {{"--r", "u"}, "ambiguous option: --r could match --rps, --resume"},
    {{"--r=1", "u"}, "ambiguous option: --r=1 could match --rps, --resume"},
    {{"--rps", "x", "u"}, "argument --rps: invalid float value: 'x'"},
    {{"--rps", "0x10", "u"}, "argument --rps: invalid float value: '0x10'"},
    {{"-m", "1.5", "u"}, "argument -m/--max-pages: invalid int value: '1.5'"},
    {{"--order", "z", "u"}, "argument --order: invalid choice: 'z' (choose from 'a', 'b')"},
    {{"u", "--rps"}, "argument --rps: expected one argument"},
    {{"--rps", "--resume", "u"}, "argument --rps: expected one argument"},
    {{"--resume=yes", "u"}, "argument -r/--resume: ignored explicit argument 'yes'"},
    {{"-rq", "u"}, "argument -r/--resume: ignored explicit argument 'q'"},
};

TEST(Options, ErrorsAreUsageErrorsWithArgparseSentences) {
  OptionParser p = crawl_parser();
  for (const Bad& c : kBad) {
    try {
      p.parse(c.args);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.usage(), p.usage());
    }
  }
}

TEST(Options, RequiredOptionsAreListedWithPositionals) {
  OptionParser p("tool");
  p.option("--site", "the site", {.required = true, .short_name = "-s"});
  p.positional("run", "the run");
  try {
    p.parse({});
    FAIL();
  } catch (const UsageError& e) {
    EXPECT_STREQ(e.what(), "the following arguments are required: -s/--site, run");
  }
  EXPECT_EQ(p.usage(), "usage: tool [-h] -s SITE run");
}

TEST(Options, HelpIsThrownAsHelpRequested) {
  OptionParser p = crawl_parser();
  for (const char* word : {"-h", "--help", "--he"}) {
    try {
      p.parse({word});
      ADD_FAILURE() << word;
    } catch (const HelpRequested& h) {
      EXPECT_EQ(h.text().rfind(p.usage(), 0), 0u);
      EXPECT_NE(h.text().find("Crawl a site."), std::string::npos);
    }
  }
}

// argparse itself builds the same parser; usage and help must read the same.
TEST(Options, UsageAndHelpMatchArgparse) {
  auto expected = testing::run_python(R"PY(
import argparse, json
p = argparse.ArgumentParser(prog="zelto_crawl", description="Crawl a site.")
p.add_argument("start", help="the start URL")
p.add_argument("out", nargs="?", help="the output folder")
p.add_argument("--rps", default="2", type=float, help="requests per second")
p.add_argument("-r", "--resume", action="store_true", help="resume the crawl in OUT")
p.add_argument("--include", action="append", help="keep URLs matching")
p.add_argument("--order", choices=["a", "b"], help="visit order")
p.add_argument("-m", "--max-pages", type=int, help="stop after this many pages")
p.add_argument("-v", "--verbose", action="store_true", help="say more")
print(json.dumps({"usage": p.format_usage(), "help": p.format_help()}))
)PY",
                                      nlohmann::json::object());
  SKIP_WITHOUT_PYTHON(expected);
  OptionParser p = crawl_parser();
  EXPECT_EQ(p.usage() + "\n", (*expected)["usage"].get<std::string>());
  EXPECT_EQ(p.help(), (*expected)["help"].get<std::string>());
}

int crawl_body(int argc, char** argv) {
  Options o = crawl_parser().parse(argc, argv);
  if (o.get("start") == "fail") throw Error("The crawl could not start; try again.");
  return 0;
}

int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return run_main("zelto_crawl", crawl_body, static_cast<int>(argv.size()), argv.data());
}

TEST(Options, RunMainGivesExitStatusAndMessages) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"zelto_crawl"}), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, crawl_parser().usage() +
                     "\nzelto_crawl: error: the following arguments are required: start\n");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"zelto_crawl", "fail"}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The crawl could not start; try again.\n");

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"zelto_crawl", "--help"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), crawl_parser().help());

  EXPECT_EQ(run({"zelto_crawl", "u"}), 0);
}

// Random command lines: the parser answers or refuses with a UsageError
// (or shows help); nothing else may come out.
TEST(Options, RandomCommandLinesOnlyGiveUsageErrors) {
  const std::vector<std::string> pool = {
      "--rps",   "--rps=", "--r",         "--re", "-r",        "-m",          "-m1",
      "-rv",     "-vr",    "--",          "-",    "--include", "--include=a", "--order",
      "a",       "z",      "--max-pages", "1",    "-1",        "1.5",         "x",
      "--bogus", "-",      "=",           "--=",  "-=",        "--order=b",   "--verbose=1",
      "é",       "",       " ",           "-x y", "--rps= 2",  "-mx"};
  OptionParser p = crawl_parser();
  std::mt19937 rng(20240310);
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::string> args(rng() % 7);
    for (auto& a : args) {
      if (rng() % 5 == 0) {
        a.resize(rng() % 5);
        for (char& c : a) c = static_cast<char>(rng() % 256);
      } else {
        a = pool[rng() % pool.size()];
      }
    }
    try {
      Options o = p.parse(args);
      (void)o.get_float("rps");
      if (o.has("max_pages")) (void)o.get_int("max_pages");
    } catch (const UsageError&) {
    } catch (const HelpRequested&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace zelto
