// The JSON-LD reader's strict mode agrees with Node's JSON.parse on a corpus
// of valid and invalid texts; the lenient mode differs only by taking raw
// control characters inside strings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audit/groups/schema_markup/schema_markup.h"
#include "core/errors.h"

namespace zelto::checks::schema_markup {
namespace {

// Each text is parsed here and by a Node process, and the verdicts, and where possible the values,
// are compared; further tests cover number kinds, the lenient mode and deep nesting without Node.
// The corpus travels as one JSON array in a temporary file, and the answers return through a pipe.
// They are matched by position alone, so the script must give one answer per text in the same
// order.
const std::vector<std::string> CORPUS = {
    "{}",
    "[]",
    "0",
    "-0",
    "1",
    "-1",
    "12345678901234567890",
    "1.5",
    "1e3",
    "1E+3",
    "-2.5e-3",
    "1e999",
    "\"a\"",
    "true",
    "false",
    "null",
    " \t\r\n{} \n",
    R"({"a":1,"b":[1,2,{"c":null}]})",
    R"({"a":1,"a":2,"b":3})",
    R"("\u00e9\ud83d\ude00")",
    R"("\"\\\/\b\f\n\r\t")",
    R"({"@context":"https://schema.org","@type":"Product"})",
    "\"caf\xc3\xa9\"",
    // invalid
    "",
    " ",
    "{",
    "}",
    "[1,]",
    "{\"a\":1,}",
    "01",
    "+1",
    ".5",
    "1.",
    "1e",
    "-",
    "0x10",
    "NaN",
    "Infinity",
    "'a'",
    "{a:1}",
    "[1 2]",
    "\"a\tb\"",
    "\"a\nb\"",
    "\"\\x41\"",
    "\"\\u12\"",
    "tru",
    "nul",
    "[1];",
    "/* c */ {}",
    "{} // c",
    "<![CDATA[{}]]>",
    "{\"a\" 1}",
    "[\"a\",,1]",
    "\"unterminated",
    "{\"a\":1}}",
    "[[[[]]]",
    "\"\x01\"",
    "1 2",
    "{\"a\":tRue}",
};

std::string compact(const Json& v) {
  return dumps(v, {.ensure_ascii = false, .compact = true});
}

// Runs node on the corpus; nullopt when node is not installed.
std::optional<Json> node_answers(const std::vector<std::string>& texts) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side from sharing a file.
  const fs::path in = fs::temp_directory_path() / ("zelto-json-corpus-" + std::to_string(getpid()));
  {
    std::ofstream f(in);
    f << dumps(Json(texts));
  }
  const std::string script = std::string(ZELTO_TEST_DATA) + "/node/json_parse.js";
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(in.c_str(), O_RDONLY);
    dup2(fd, 0);
    dup2(out[1], 1);
    close(out[0]);
    execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and buffers copied from the
    // parent, and the non-zero code becomes nullopt there.
    _exit(127);
  }
  // read reports the end only once all write ends are closed; with this one open the loop would
  // never finish.
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after draining the pipe, since a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  fs::remove(in);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return loads(text);
}

TEST(JsonReader, AgreesWithJsonParse) {
  auto answers = node_answers(CORPUS);
  if (!answers) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(answers->size(), CORPUS.size());
  for (std::size_t i = 0; i < CORPUS.size(); ++i) {
    SCOPED_TRACE(CORPUS[i]);
    const Json& want = (*answers)[i];
    std::optional<Json> got;
    try {
      got = parse_json(CORPUS[i]);
    } catch (const ParseError&) {
    }
    ASSERT_EQ(got.has_value(), want["ok"].get<bool>());
    // Values are compared where both sides write numbers alike: integers
    // a double holds exactly.
    bool alike = CORPUS[i].find_first_of(".eE") == std::string::npos &&
                 CORPUS[i].find("1234567890123456") == std::string::npos;
    // The filter goes by characters, so true and false, which contain an e, have only their
    // verdict compared.
    if (got && alike) {
      EXPECT_EQ(compact(*got), want["value"].get<std::string>());
    }
  }
}

TEST(JsonReader, NumbersKeepTheirKind) {
  EXPECT_TRUE(parse_json("20").is_number_integer());
  EXPECT_TRUE(parse_json("20.0").is_number_float());
  EXPECT_TRUE(std::isinf(parse_json("1e999").get<double>()));
  // Too large for a signed 64-bit integer but within the unsigned range; the 24 digits below
  // exceed both and become a float.
  EXPECT_TRUE(parse_json("12345678901234567890").is_number_unsigned());
  EXPECT_TRUE(parse_json("123456789012345678901234").is_number_float());
}

TEST(JsonReader, LenientTakesOnlyRawControlCharacters) {
  struct Case {
    std::string text;
    bool strict, lenient;
  };
  // The explicit length 5 keeps the zero byte, where the literal alone would end. The fourth text
  // also lacks a comma, so lenient mode must still refuse it.
  const std::vector<Case> cases = {
      {"{\"a\":\"x\ty\"}", false, true},
      {"{\"a\":\"x\ny\"}", false, true},
      {std::string("\"a\0b\"", 5), false, true},
      {"{\"a\":\"x\ny\" \"b\":1}", false, false},
      {"[1,]", false, false},
      {"{\"a\":1}", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ok = [&](bool lenient) {
      try {
        parse_json(c.text, lenient);
        return true;
      } catch (const ParseError&) {
        return false;
      }
    };
    EXPECT_EQ(ok(false), c.strict);
    EXPECT_EQ(ok(true), c.lenient);
  }
  // The tab must survive in the value, not merely be tolerated.
  EXPECT_EQ(parse_json("\"x\ty\"", true).get<std::string>(), "x\ty");
}

TEST(JsonReader, DeepNestingIsAnErrorNotACrash) {
  // Unbounded recursion on this many brackets could exhaust the stack, which no catch can handle.
  std::string deep(100000, '[');
  EXPECT_THROW(parse_json(deep), ParseError);
}

}  // namespace
}  // namespace zelto::checks::schema_markup
