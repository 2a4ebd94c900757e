// A command-line option parser that behaves like Python's argparse:
// long options may be shortened to any unambiguous prefix, "--opt=value"
// and "--opt value" both work, options may repeat where declared, "--"
// ends the options, and an error prints the usage with a sentence and
// exits with status 2 (UsageError::kExitStatus).
//
//   OptionParser p("zelto_crawl", "Crawl a site.");
//   p.positional("start", "the start URL");
//   p.option("--rps", "requests per second", {.default_value = "2", .type = OptionType::Float});
//   p.flag("--resume", "resume the crawl in OUT");
//   p.option("--include", "keep URLs matching", {.repeat = true});
//   Options o = p.parse(argc, argv);     // throws UsageError
//   o.get("rps"); o.flag("resume"); o.all("include");
//
// "-h" and "--help" (and their prefixes) make parse() throw HelpRequested
// holding the help text; run_main prints it on standard output and gives
// status 0, as argparse does. Where argparse has known quirks we do the
// plain thing: positionals fill in order however options are interleaved,
// and words after "--" fill the remaining positionals, then go to rest().
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelto {

// Thrown by OptionParser::parse for -h/--help. Not a zelto::Error: asking
// for help is not a failure.
class HelpRequested : public std::exception {
 public:
  explicit HelpRequested(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

enum class OptionType { String, Int, Float };

struct OptionSpec {
  std::optional<std::string> default_value;
  OptionType type = OptionType::String;
  bool repeat = false;  // "append": every use is kept
  bool required = false;
  std::vector<std::string> choices;  // empty: any value
  std::string metavar;               // shown in usage; default: upper-case name
  std::string short_name;            // e.g. "-o"
  std::optional<std::string> dest;   // default: long name without "--", '-' -> '_'
};

class Options {
 public:
  bool has(const std::string& dest) const;  // given, or has a default
  std::string get(const std::string& dest, const std::string& fallback = "") const;
  std::optional<std::string> maybe(const std::string& dest) const;
  long long get_int(const std::string& dest, long long fallback = 0) const;
  double get_float(const std::string& dest, double fallback = 0) const;
  bool flag(const std::string& dest) const;
  std::vector<std::string> all(const std::string& dest) const;
  // Arguments after "--" or beyond the declared positionals when the parser allows extras.
  const std::vector<std::string>& rest() const { return rest_; }

 private:
  friend class OptionParser;
  friend class OptionReader;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, bool> flags_;
  std::vector<std::string> rest_;
};

class OptionParser {
 public:
  explicit OptionParser(std::string prog, std::string description = "");

  OptionParser& option(const std::string& name, const std::string& help, OptionSpec spec = {});
  OptionParser& flag(const std::string& name, const std::string& help,
                     const std::string& short_name = "");
  // A positional argument; optional ones must come last ("?" in argparse).
  OptionParser& positional(const std::string& name, const std::string& help, bool optional = false);
  // Keep unknown trailing positionals in Options::rest() instead of failing.
  OptionParser& allow_extra(bool allow = true);

  Options parse(const std::vector<std::string>& args) const;  // args without the program name
  Options parse(int argc, char** argv) const;                 // argv[0] is the program

  std::string usage() const;  // "usage: prog [-h] [--rps RPS] start"
  std::string help() const;   // usage, description and one line per option

 private:
  struct Spec {
    std::string name, help, dest;
    bool is_flag = false, positional = false, optional_positional = false;
    OptionSpec spec;
  };
  const Spec* find_long(const std::string& word) const;
  const Spec* find_short(const std::string& word) const;
  std::string invocation(const Spec& s) const;
  friend class OptionReader;
  std::string prog_, description_;
  std::vector<Spec> specs_;
  bool allow_extra_ = false;
};

// Runs a module's command line: calls body, prints UsageError (usage and
// "prog: error: message") or any other error's sentence on stderr, and gives
// the exit status (2 for usage errors, 1 for others).
int run_main(const std::string& prog, int (*body)(int, char**), int argc, char** argv);

}  // namespace zelto
