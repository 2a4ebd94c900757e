// An argparse-like command-line parser (see options.h for the rules).
#include "core/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/damaged_crawl.h"
#include "core/errors.h"

namespace zelto {

namespace {

constexpr std::size_t kWidth = 78;            // argparse: terminal width - 2
constexpr std::size_t kMaxHelpPosition = 24;  // argparse's max_help_position
constexpr const char* kHelpText = "show this help message and exit";

std::string trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// Python's int(text): blanks around, a sign, digits with single "_" between.
std::optional<long long> parse_int(const std::string& raw) {
  std::string text = trim(raw), digits;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits.push_back(text[i++]);
  // Whether the character just read was a digit. This lets "_" stand only between two digits:
  // "1_000" gives 1000, while "_1", "1__0" and "5_" are refused.
  bool last_digit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
      last_digit = true;
    } else if (c == '_' && last_digit && i + 1 < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      last_digit = false;
    } else {
      return std::nullopt;
    }
  }
  // Refuses a text without digits, such as "" or "+".
  if (!last_digit) return std::nullopt;
  // strtoll reports overflow only through errno, which it does not reset. A number outside the
  // range of long long gives no value, just as a malformed one does.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(digits.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return std::nullopt;
  return value;
}

// Python's float(text): decimal forms, "inf", "infinity" and "nan" with a sign.
std::optional<double> parse_float(const std::string& raw) {
  std::string text = trim(raw), clean;
  if (text.empty()) return std::nullopt;
  std::string lowered;
  for (char c : text)
    lowered.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::string word = lowered;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.erase(0, 1);
  // The sign was cut from word, so it is read from lowered, which still has it.
  if (word == "inf" || word == "infinity") return lowered[0] == '-' ? -INFINITY : INFINITY;
  if (word == "nan") return NAN;
  // The characters are filtered before strtod sees them, since it would also take hexadecimal
  // forms such as "0x10". Underscores are dropped on the way: "1_0.5" becomes "10.5".
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      bool between = i > 0 && i + 1 < text.size() &&
                     std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                     std::isdigit(static_cast<unsigned char>(text[i + 1]));
      if (!between) return std::nullopt;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' &&
        c != '+' && c != '-') {
      return std::nullopt;
    }
    clean.push_back(c);
  }
  char* end = nullptr;
  double value = std::strtod(clean.c_str(), &end);
  // strtod stops at the first character it cannot use, so a text it did not read to the end, such
  // as "1e" or "1-2", is refused.
  if (end == clean.c_str() || *end != '\0') return std::nullopt;
  return value;
}

// argparse's negative-number test: "-5", "-.5", "-1.25" are values, not options.
bool is_negative_number(const std::string& word) {
  // Without this test "-5" would be looked up as a short option. Exponents and a bare trailing
  // point do not count as numbers here: "-1e5" and "-5." both give false.
  if (word.size() < 2 || word[0] != '-') return false;
  std::size_t i = 1, digits_before = 0, digits_after = 0;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, ++digits_before;
  if (i == word.size()) return digits_before > 0;
  if (word[i] != '.') return false;
  ++i;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, ++digits_after;
  return i == word.size() && digits_after > 0;
}

std::string upper_dest(const std::string& dest) {
  std::string out;
  for (char c : dest) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

std::string join(const std::vector<std::string>& words, const std::string& glue) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? glue : "") + words[i];
  return out;
}

// Greedy word wrap of text into lines of at most width characters.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i) break;
    std::string word = text.substr(i, j - i);
    // The 1 is the blank that would join the word to the line. A word longer than width is not
    // split; it gets a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    i = j;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

bool Options::has(const std::string& dest) const {
  auto v = values_.find(dest);
  // Present means a stored value or a raised flag. After parsing, a flag that was not given is
  // stored as false, so finding its key proves nothing. A value filled in from a default counts as
  // present.
  if (v != values_.end() && !v->second.empty()) return true;
  auto f = flags_.find(dest);
  return f != flags_.end() && f->second;
}

std::optional<std::string> Options::maybe(const std::string& dest) const {
  auto v = values_.find(dest);
  if (v == values_.end() || v->second.empty()) return std::nullopt;
  // Where an option was repeated, the single-value getters see the last value; all() returns the
  // whole list in the order given.
  return v->second.back();
}

std::string Options::get(const std::string& dest, const std::string& fallback) const {
  return maybe(dest).value_or(fallback);
}

long long Options::get_int(const std::string& dest, long long fallback) const {
  auto text = maybe(dest);
  if (!text) return fallback;
  auto value = parse_int(*text);
  // The fallback covers a missing value, not a malformed one. Parsing has already checked the
  // words given for options declared Int, so this catches options declared with another type and
  // defaults, which are stored unchecked.
  if (!value) throw ParseError("The value '" + *text + "' of " + dest + " is not a whole number.");
  return *value;
}

double Options::get_float(const std::string& dest, double fallback) const {
  auto text = maybe(dest);
  if (!text) return fallback;
  auto value = parse_float(*text);
  // As in get_int, a value that is there but cannot be read throws instead of giving the fallback.
  if (!value) throw ParseError("The value '" + *text + "' of " + dest + " is not a number.");
  return *value;
}

bool Options::flag(const std::string& dest) const {
  auto f = flags_.find(dest);
  return f != flags_.end() && f->second;
}

std::vector<std::string> Options::all(const std::string& dest) const {
  auto v = values_.find(dest);
  return v == values_.end() ? std::vector<std::string>{} : v->second;
}

// ---------------------------------------------------------------------------
// OptionParser: declarations and texts

OptionParser::OptionParser(std::string prog, std::string description)
    : prog_(std::move(prog)), description_(std::move(description)) {
  // Help is declared like other flags, which puts it first in the usage and options texts.
  // OptionReader::take recognises it by its dest and name together.
  Spec help;
  help.name = "--help";
  help.help = kHelpText;
  help.dest = "help";
  help.is_flag = true;
  help.spec.short_name = "-h";
  specs_.push_back(help);
}

namespace {

// Makes the key a value is stored under: "--max-depth" gives "max_depth". Dashes inside a name
// become underscores.
std::string dest_of(const std::string& name) {
  std::string dest = name;
  while (!dest.empty() && dest[0] == '-') dest.erase(0, 1);
  for (char& c : dest) {
    if (c == '-') c = '_';
  }
  return dest;
}

}  // namespace

OptionParser& OptionParser::option(const std::string& name, const std::string& help,
                                   OptionSpec spec) {
  Spec s;
  s.name = name;
  s.help = help;
  s.dest = spec.dest.value_or(dest_of(name));
  // The metavar is settled at declaration, so the texts can print it as it is. Without one given,
  // choices a and b show as {a,b}, and "--max-depth" shows as MAX_DEPTH.
  if (spec.metavar.empty()) {
    spec.metavar = spec.choices.empty() ? upper_dest(s.dest) : "{" + join(spec.choices, ",") + "}";
  }
  s.spec = std::move(spec);
  specs_.push_back(std::move(s));
  return *this;
}

OptionParser& OptionParser::flag(const std::string& name, const std::string& help,
                                 const std::string& short_name) {
  Spec s;
  s.name = name;
  s.help = help;
  s.dest = dest_of(name);
  s.is_flag = true;
  s.spec.short_name = short_name;
  specs_.push_back(std::move(s));
  return *this;
}

OptionParser& OptionParser::positional(const std::string& name, const std::string& help,
                                       bool optional) {
  Spec s;
  s.name = name;
  s.help = help;
  // A positional is stored under its name unchanged, with no dash turned into an underscore.
  // Positionals are filled in the order they are declared.
  s.dest = name;
  s.positional = true;
  s.optional_positional = optional;
  s.spec.metavar = name;
  specs_.push_back(std::move(s));
  return *this;
}

OptionParser& OptionParser::allow_extra(bool allow) {
  allow_extra_ = allow;
  return *this;
}

namespace {

// "-o/--output" in error messages, as argparse names an argument.
std::string display_name(const OptionSpec& spec, const std::string& name, bool positional) {
  if (positional || spec.short_name.empty()) return name;
  return spec.short_name + "/" + name;
}

}  // namespace

std::string OptionParser::invocation(const Spec& s) const {
  if (s.positional) return s.name;
  // A value is shown after both names: "-o OUTPUT, --output OUTPUT". A flag shows none: "-h,
  // --help".
  std::string value = s.is_flag ? "" : " " + s.spec.metavar;
  std::string out;
  if (!s.spec.short_name.empty()) out = s.spec.short_name + value + ", ";
  return out + s.name + value;
}

namespace {

// argparse's get_lines: parts joined by blanks, wrapped at kWidth.
std::vector<std::string> usage_lines(const std::vector<std::string>& parts,
                                     const std::string& indent, std::size_t first_length) {
  std::vector<std::string> lines;
  std::vector<std::string> line;
  std::size_t length = first_length;
  for (const std::string& part : parts) {
    // A part too wide for any line still goes on an empty one, so no blank line is produced.
    if (length + 1 + part.size() > kWidth && !line.empty()) {
      lines.push_back(indent + join(line, " "));
      line.clear();
      length = indent.size() - 1;
    }
    line.push_back(part);
    length += part.size() + 1;
  }
  if (!line.empty()) lines.push_back(indent + join(line, " "));
  return lines;
}

}  // namespace

std::string OptionParser::usage() const {
  std::vector<std::string> optionals, positionals;
  for (const Spec& s : specs_) {
    if (s.positional) {
      positionals.push_back(s.optional_positional ? "[" + s.name + "]" : s.name);
      continue;
    }
    // The usage text shows the short name where there is one. Brackets mark what may be left out.
    std::string word = s.spec.short_name.empty() ? s.name : s.spec.short_name;
    if (!s.is_flag) word += " " + s.spec.metavar;
    optionals.push_back(s.spec.required ? word : "[" + word + "]");
  }
  const std::string prefix = "usage: ";
  std::vector<std::string> all = optionals;
  all.insert(all.end(), positionals.begin(), positionals.end());
  std::string one_line = join(all, " ");
  one_line = one_line.empty() ? prog_ : prog_ + " " + one_line;
  if (prefix.size() + one_line.size() <= kWidth) return prefix + one_line;

  // Too long: wrap as argparse does, optionals first, positionals on new lines.
  std::vector<std::string> lines;
  // With a width of 78 the limit is 58, so a program name of up to 51 characters after "usage: "
  // gets the options beside it, with later lines indented to the column after the name. A longer
  // name would leave them too little room.
  if (prefix.size() + prog_.size() <= kWidth * 3 / 4) {
    std::string indent(prefix.size() + prog_.size() + 1, ' ');
    std::vector<std::string> first = {prog_};
    first.insert(first.end(), optionals.begin(), optionals.end());
    // The program name goes in as the first part so that its width counts when the first line is
    // broken. The starting length is one less than the prefix, because the count adds a blank
    // before the name.
    lines = usage_lines(first, indent, prefix.size() - 1);
    // The first line follows "usage: " directly, so its indent is taken off again.
    lines[0].erase(0, indent.size());
    auto rest = usage_lines(positionals, indent, indent.size() - 1);
    lines.insert(lines.end(), rest.begin(), rest.end());
  } else {
    std::string indent(prefix.size(), ' ');
    lines = usage_lines(optionals, indent, indent.size() - 1);
    auto rest = usage_lines(positionals, indent, indent.size() - 1);
    lines.insert(lines.end(), rest.begin(), rest.end());
    // A long program name stands alone on the first line, and the rest is indented to the width of
    // "usage: ".
    lines.insert(lines.begin(), prog_);
  }
  return prefix + join(lines, "\n");
}

std::string OptionParser::help() const {
  std::size_t longest = 0;
  // The 2 is the margin in front of each entry. The help column starts two blanks after the
  // longest entry but no further right than 24: with "-h, --help" alone it is 10 + 2 + 2 = 14.
  for (const Spec& s : specs_) longest = std::max(longest, invocation(s).size() + 2);
  std::size_t help_position = std::min(longest + 2, kMaxHelpPosition);
  std::size_t help_width = std::max<std::size_t>(kWidth - help_position, 11);

  auto section = [&](const std::string& title, bool positional) {
    std::string out;
    for (const Spec& s : specs_) {
      if (s.positional != positional) continue;
      std::string head = "  " + invocation(s);
      std::vector<std::string> lines = wrap(s.help, help_width);
      // The help text starts on the entry's own line only if two blanks fit between them. At
      // column 24 that allows a head of 22 characters; a longer one has its help start on the next
      // line.
      if (head.size() + 2 <= help_position && !lines.empty()) {
        out += head + std::string(help_position - head.size(), ' ') + lines[0] + "\n";
        lines.erase(lines.begin());
      } else {
        out += head + "\n";
      }
      for (const std::string& line : lines) out += std::string(help_position, ' ') + line + "\n";
    }
    // A section without entries leaves out its title too.
    return out.empty() ? "" : "\n" + title + ":\n" + out;
  };

  std::string text = usage() + "\n";
  if (!description_.empty()) text += "\n" + join(wrap(description_, kWidth), "\n") + "\n";
  text += section("positional arguments", true);
  text += section("options", false);
  return text;
}

const OptionParser::Spec* OptionParser::find_long(const std::string& word) const {
  // An exact name is looked for before any prefix. Otherwise "--out" would be ambiguous wherever
  // "--output" is declared as well.
  for (const Spec& s : specs_) {
    if (!s.positional && s.name == word) return &s;
  }
  std::vector<const Spec*> found;
  // A prefix is enough if it fits one option: "--verb" finds "--verbose" when no other name starts
  // that way. Several matches throw, and none gives a null pointer.
  for (const Spec& s : specs_) {
    if (!s.positional && s.name.size() > 2 && s.name.rfind("--", 0) == 0 &&
        s.name.rfind(word, 0) == 0) {
      found.push_back(&s);
    }
  }
  if (found.size() > 1) {
    std::vector<std::string> names;
    for (const Spec* s : found) names.push_back(s->name);
    throw UsageError("ambiguous option: " + word + " could match " + join(names, ", "), usage());
  }
  return found.empty() ? nullptr : found[0];
}

const OptionParser::Spec* OptionParser::find_short(const std::string& word) const {
  for (const Spec& s : specs_) {
    if (!s.positional &&
        (s.spec.short_name == word || (s.name == word && word.rfind("--", 0) != 0))) {
      return &s;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Parsing

class OptionReader {
 public:
  using Spec = OptionParser::Spec;

  // The reader keeps references to both arguments, and read() moves the result out of it, so a
  // reader serves for one call.
  OptionReader(const OptionParser& parser, const std::vector<std::string>& args)
      : parser_(parser), args_(args) {}

  Options read() {
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& word = args_[i_];
      // The order of these tests matters. After the first "--" all words are positional, even
      // "--help" or another "--". A lone "-" and negative numbers are set aside as plain words
      // before the option tests can claim them.
      if (after_dashes_) {
        words_.push_back({word, true});
      } else if (word == "--") {
        after_dashes_ = true;
      } else if (word.size() < 2 || word[0] != '-' || is_negative_number(word)) {
        words_.push_back({word, false});
      } else if (word.rfind("--", 0) == 0) {
        read_long(word);
      } else {
        read_short(word);
      }
    }
    // Placing comes first because it records which positionals were given and adds surplus words
    // to unknown_. Missing arguments are reported ahead of unrecognised ones. Defaults are filled
    // in last, so they do not make a required argument count as given.
    place_positionals();
    check_required();
    if (!unknown_.empty()) fail("unrecognized arguments: " + join(unknown_, " "));
    fill_defaults();
    return std::move(out_);
  }

 private:
  struct Word {
    std::string text;
    // Remembered for each word because surplus words after "--" are handed to the program, while
    // those before it are normally an error.
    bool after_dashes;
  };

  [[noreturn]] void fail(const std::string& message) const {
    throw UsageError(message, parser_.usage());
  }

  std::string name_of(const Spec& s) const { return display_name(s.spec, s.name, s.positional); }

  // A word that contains a blank and names no option is a value (argparse).
  void unknown_word(const std::string& word) {
    if (word.find(' ') != std::string::npos) {
      words_.push_back({word, false});
    } else {
      unknown_.push_back(word);
    }
  }

  void read_long(const std::string& word) {
    // Only the first "=" separates: "--filter=a=b" gives the value "a=b". "--filter=" gives an
    // empty value, which is not the same as no value.
    std::size_t eq = word.find('=');
    std::string name = word.substr(0, eq);
    std::optional<std::string> explicit_value;
    if (eq != std::string::npos) explicit_value = word.substr(eq + 1);
    const Spec* s = nullptr;
    try {
      s = parser_.find_long(name);
    } catch (const UsageError&) {
      // argparse names the whole word in the message.
      std::vector<std::string> names;
      for (const Spec& c : parser_.specs_) {
        if (!c.positional && c.name.rfind(name, 0) == 0) names.push_back(c.name);
      }
      fail("ambiguous option: " + word + " could match " + join(names, ", "));
    }
    // The whole word is passed on, with any "=value", so the error shows it as typed.
    if (!s) return unknown_word(word);
    take(*s, explicit_value);
  }

  void read_short(const std::string& word) {
    // The forms are tried from the most explicit on: "-o=x", then the word as a whole, then its
    // first two characters with the rest attached. If the part before "=" names no option, the
    // later forms get their turn, so "-ofile=x" gives -o the value "file=x".
    std::size_t eq = word.find('=');
    if (eq != std::string::npos) {
      if (const Spec* s = parser_.find_short(word.substr(0, eq))) {
        return take(*s, word.substr(eq + 1));
      }
    }
    if (const Spec* s = parser_.find_short(word)) return take(*s, std::nullopt);
    const Spec* s = parser_.find_short(word.substr(0, 2));
    if (!s) return unknown_word(word);
    std::string rest = word.substr(2);
    // An option that takes a value gets everything behind its letter: "-n5" gives "5".
    if (!s->is_flag) return take(*s, rest);
    // "-vq": single-letter flags written together.
    take(*s, std::nullopt);
    std::string next = "-" + rest;
    // Checked before going on so that the error names the flag just read and the text stuck to it.
    if (!parser_.find_short(next.substr(0, 2))) {
      fail("argument " + name_of(*s) + ": ignored explicit argument '" + rest + "'");
    }
    // Each round drops one letter, so this ends. In "-vn5", with -v a flag and -n taking a value,
    // the second round reads "-n5".
    read_short(next);
  }

  bool is_option_like(const std::string& word) const {
    // Decides whether the word after an option can be its value. Negative numbers and a lone "-"
    // can, so "--offset -5" works.
    if (word.size() < 2 || word[0] != '-' || is_negative_number(word)) return false;
    if (word.find(' ') != std::string::npos) {
      std::string name = word.substr(0, word.find('='));
      return parser_.find_short(name) != nullptr;
    }
    return true;
  }

  void take(const Spec& s, const std::optional<std::string>& explicit_value) {
    // Help leaves by an exception as soon as it is met, so required arguments still missing do not
    // matter. run_main prints the text.
    if (s.dest == "help" && s.name == "--help") throw HelpRequested(parser_.help());
    if (s.is_flag) {
      // A flag has no place for a value, so "--verbose=1" is refused rather than ignored.
      if (explicit_value) {
        fail("argument " + name_of(s) + ": ignored explicit argument '" + *explicit_value + "'");
      }
      out_.flags_[s.dest] = true;
      return;
    }
    std::string value;
    if (explicit_value) {
      value = *explicit_value;
    } else if (i_ + 1 < args_.size() && !is_option_like(args_[i_ + 1])) {
      // Moving i_ here uses up the value's word; the loop in read() then continues behind it.
      value = args_[++i_];
    } else {
      fail("argument " + name_of(s) + ": expected one argument");
    }
    // The value is checked before it is stored.
    check_value(s, value);
    auto& slot = out_.values_[s.dest];
    // Without repeat the last value wins: "-o a -o b" leaves b. With repeat the values gather in
    // order. The slot belongs to the dest, so options that share one also share its values.
    if (!s.spec.repeat) slot.clear();
    slot.push_back(value);
    given_.push_back(&s);
  }

  void check_value(const Spec& s, const std::string& value) const {
    const char* type = nullptr;
    if (s.spec.type == OptionType::Int && !parse_int(value)) type = "int";
    if (s.spec.type == OptionType::Float && !parse_float(value)) type = "float";
    if (type) fail("argument " + name_of(s) + ": invalid " + type + " value: '" + value + "'");
    if (s.spec.choices.empty()) return;
    // Choices are compared as text, even for numeric types: "05" does not match the choice "5".
    for (const std::string& choice : s.spec.choices) {
      if (choice == value) return;
    }
    std::vector<std::string> quoted;
    for (const std::string& choice : s.spec.choices) quoted.push_back("'" + choice + "'");
    fail("argument " + name_of(s) + ": invalid choice: '" + value + "' (choose from " +
         join(quoted, ", ") + ")");
  }

  void place_positionals() {
    std::size_t next = 0;
    for (const Spec& s : parser_.specs_) {
      if (!s.positional) continue;
      if (next < words_.size()) {
        // Plain words fill the positionals in declaration order, whether they stood before or
        // after "--".
        out_.values_[s.dest] = {words_[next++].text};
        given_.push_back(&s);
      }
    }
    for (; next < words_.size(); ++next) {
      // With one positional declared and extras not allowed, "a b -- c" gives it a, reports b as
      // unrecognised and puts c in the rest.
      if (words_[next].after_dashes || parser_.allow_extra_) {
        out_.rest_.push_back(words_[next].text);
      } else {
        unknown_.push_back(words_[next].text);
      }
    }
  }

  void check_required() const {
    std::vector<std::string> missing;
    for (const Spec& s : parser_.specs_) {
      bool needed = s.positional ? !s.optional_positional : s.spec.required;
      // Arguments are compared by address: given_ points into the parser's own list of
      // declarations, which does not change during a parse.
      if (needed && std::find(given_.begin(), given_.end(), &s) == given_.end()) {
        missing.push_back(name_of(s));
      }
    }
    if (!missing.empty()) fail("the following arguments are required: " + join(missing, ", "));
  }

  void fill_defaults() {
    for (const Spec& s : parser_.specs_) {
      if (s.is_flag) {
        // Gives a flag that was not used an explicit false; try_emplace leaves one already raised
        // as it is.
        out_.flags_.try_emplace(s.dest, false);
      } else if (s.spec.default_value && out_.values_[s.dest].empty()) {
        out_.values_[s.dest] = {*s.spec.default_value};
      }
    }
    for (auto it = out_.values_.begin(); it != out_.values_.end();) {
      it = it->second.empty() ? out_.values_.erase(it) : std::next(it);
    }
  }

  const OptionParser& parser_;
  const std::vector<std::string>& args_;
  // The index of the word being read. take() moves it as well as read(), when an option uses the
  // following word as its value.
  std::size_t i_ = 0;
  bool after_dashes_ = false;
  std::vector<Word> words_;
  std::vector<std::string> unknown_;
  std::vector<const Spec*> given_;
  Options out_;
};

Options OptionParser::parse(const std::vector<std::string>& args) const {
  // Each parse gets a new reader and leaves the parser unchanged, so one parser can be used again.
  return OptionReader(*this, args).read();
}

Options OptionParser::parse(int argc, char** argv) const {
  std::vector<std::string> args;
  // argv[0] is the program itself, so the arguments start at 1.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args);
}

// Runs the program's body and turns the exceptions listed here into an exit status. Handlers are
// tried in the order written, so the one for std::exception has to stay last or it would take the
// cases that need their own output. Help goes to stdout with status 0; errors go to stderr.
int run_main(const std::string& prog, int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const HelpRequested& help) {
    std::fputs(help.text().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n%s: error: %s\n", e.usage().c_str(), prog.c_str(), e.what());
    return UsageError::kExitStatus;
  } catch (const sql::DbError& e) {
    const std::string damaged = sql::damaged_crawl_sentence(e);
    // An empty sentence means the error was not recognised as a damaged crawl, and the database's
    // own message is printed instead.
    std::fprintf(stderr, "%s\n", damaged.empty() ? e.what() : damaged.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace zelto
