// Python-syntax regular expressions on PCRE2.
//
// Patterns are translated before compiling where Python and PCRE2 read the
// same text differently:
//   \Z          Python's end of subject is PCRE2's \z (PCRE2's \Z also
//               matches before a final newline).
//   (?a) (?u)   ASCII / Unicode mode are compile options, not inline flags.
//   {,n}        Python reads "a{,3}" as a{0,3}; PCRE2 10.42 reads it as text.
//   \uXXXX      Python's code point escapes become \x{...}.
//   [ in a set  Python reads "[[:alpha:]]" as a set of characters, never as a
//               POSIX class, so a "[" inside a set is escaped.
// Everything else (named groups (?P<n>…), (?P=n), lookarounds, atomic groups,
// possessive quantifiers, conditionals) PCRE2 reads as Python does.
#include "core/regex.h"
#include "core/utf8_scan.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
// Memcheck.<reader> (tests/fuzz/memcheck.cmake) runs the readers under
// valgrind, which the JIT's code cannot be: see compile().
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ZELTO_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define ZELTO_UNDER_VALGRIND() false
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>

#include "core/errors.h"

namespace zelto {

namespace {

constexpr std::size_t kNone = std::string::npos;

// Python's re.escape: only characters with a meaning in a pattern.
constexpr std::string_view kSpecialChars = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";

// Flags letters Python allows in "(?…)" and "(?…:…)".
constexpr std::string_view kFlagLetters = "aiLmsux";

// Escapes of a replacement template that stand for one character.
struct TemplateEscape {
  char letter;
  char value;
};
constexpr TemplateEscape kTemplateEscapes[] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                               {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'\\', '\\'}};

std::string quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

[[noreturn]] void fail_pattern(std::string_view pattern, const std::string& why,
                               std::size_t position) {
  throw PatternError("The regular expression " + quote(pattern) + " could not be compiled: " + why +
                     " at position " + std::to_string(position) + "; correct the pattern.");
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

// ---------------------------------------------------------------------------
// Pattern translation

struct Translation {
  std::string text;
  std::vector<std::size_t> origin;  // source offset of every byte of text
  unsigned flags = 0;
};

class Translator {
 public:
  Translator(std::string_view pattern, unsigned flags) : p_(pattern) { out_.flags = flags; }

  Translation run() {
    while (i_ < p_.size()) {
      if (in_set_) {
        step_in_set();
      } else {
        step_outside();
      }
    }
    out_.origin.push_back(p_.size());
    return std::move(out_);
  }

 private:
  void emit(std::string_view text, std::size_t from) {
    out_.text += text;
    out_.origin.insert(out_.origin.end(), text.size(), from);
  }
  void copy(std::size_t n) {
    for (std::size_t k = 0; k < n && i_ < p_.size(); ++k, ++i_) emit(p_.substr(i_, 1), i_);
  }
  bool verbose() const { return (out_.flags & Regex::VERBOSE) != 0; }

  void step_in_set() {
    char c = p_[i_];
    if (c == '\\') {
      escape();
    } else if (c == '[') {
      emit("\\[", i_);
      ++i_;
    } else {
      if (c == ']' && i_ != set_first_) in_set_ = false;
      copy(1);
    }
  }

  void step_outside() {
    char c = p_[i_];
    if (c == '\\') {
      escape();
    } else if (c == '[') {
      copy(1);
      if (i_ < p_.size() && p_[i_] == '^') copy(1);
      in_set_ = true;
      set_first_ = i_;  // a "]" right here is a literal
    } else if (c == '#' && verbose()) {
      while (i_ < p_.size() && p_[i_] != '\n') copy(1);
    } else if (c == '{') {
      brace();
    } else if (c == '(' && p_.substr(i_, 3) == "(?#") {
      while (i_ < p_.size() && p_[i_] != ')') copy(1);
      copy(1);
    } else if (c == '(' && p_.substr(i_, 2) == "(?") {
      flag_group();
    } else {
      copy(1);
    }
  }

  void escape() {
    std::size_t at = i_;
    if (i_ + 1 >= p_.size()) {
      fail_pattern(p_, "a backslash ends the pattern", at);
    }
    char d = p_[i_ + 1];
    if (d == 'Z' && !in_set_) {
      emit("\\z", at);
      i_ += 2;
    } else if (d == 'u' || d == 'U') {
      std::size_t digits = d == 'u' ? 4 : 8;
      std::string_view hex = p_.substr(i_ + 2, digits);
      bool ok = hex.size() == digits;
      for (char h : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(h));
      if (!ok) fail_pattern(p_, std::string("incomplete escape \\") + d, at);
      unsigned long cp = std::stoul(std::string(hex), nullptr, 16);
      if (cp > 0x10FFFF) fail_pattern(p_, "a code point beyond U+10FFFF", at);
      emit("\\x{" + std::string(hex) + "}", at);
      i_ += 2 + digits;
    } else if (d == 'N' && !in_set_ && p_.substr(i_ + 2, 1) == "{") {
      fail_pattern(p_, "named character escapes (\\N{...}) are not supported", at);
    } else {
      copy(2);
    }
  }

  // "{,n}" and "{,}" are Python quantifiers with a lower bound of 0.
  void brace() {
    std::size_t j = i_ + 1;
    if (j < p_.size() && p_[j] == ',') {
      std::size_t k = j + 1;
      while (k < p_.size() && is_digit(p_[k])) ++k;
      if (k < p_.size() && p_[k] == '}') {
        emit("{0", i_);
        ++i_;
        return;
      }
    }
    copy(1);
  }

  // "(?aimsux)" and "(?aimsux-imsx:…)": the ASCII and Unicode letters become
  // compile options; the others stay for PCRE2.
  void flag_group() {
    std::size_t at = i_;
    std::size_t j = i_ + 2;
    while (j < p_.size() && (kFlagLetters.find(p_[j]) != kNone || p_[j] == '-')) ++j;
    if (j == i_ + 2 || j >= p_.size() || (p_[j] != ')' && p_[j] != ':')) {
      copy(2);  // some other group: (?P<…>, (?=…), (?:…)…
      return;
    }
    std::string_view letters = p_.substr(i_ + 2, j - i_ - 2);
    bool scoped = p_[j] == ':';
    std::string kept;
    for (char f : letters) {
      if (f == 'L') fail_pattern(p_, "the locale flag (?L) cannot be used with text", at);
      if (f == 'a') {
        if (scoped) fail_pattern(p_, "the ASCII flag cannot be limited to a group", at);
        out_.flags |= Regex::ASCII;
      } else if (f != 'u') {
        kept.push_back(f);
        if (f == 'x' && !scoped) out_.flags |= Regex::VERBOSE;
      }
    }
    i_ = j + 1;
    if (scoped) {
      emit("(?" + kept + ":", at);
    } else if (!kept.empty()) {
      emit("(?" + kept + ")", at);
    }
  }

  std::string_view p_;
  std::size_t i_ = 0;
  bool in_set_ = false;
  std::size_t set_first_ = 0;
  Translation out_;
};

// ---------------------------------------------------------------------------
// Per-thread match context: the limits and a JIT stack big enough for deep
// patterns. One per thread, so searches on one Regex may run in parallel.

// Set once this thread's context has been destroyed (the thread or the
// process is ending); searches made later, from exit handlers or other
// destructors, use the shared late context instead.
thread_local bool thread_context_gone = false;

pcre2_match_context* limited_context() {
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, Regex::kMatchLimit);
  pcre2_set_depth_limit(context, Regex::kDepthLimit);
  return context;
}

struct ThreadContext {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  ThreadContext() {
    context = limited_context();
    stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~ThreadContext() {
    pcre2_match_context_free(context);
    if (stack) pcre2_jit_stack_free(stack);
    thread_context_gone = true;
  }
};

// The same limits without a JIT stack of its own (JIT code then runs on
// the machine stack), so any thread may share it. Never freed.
pcre2_match_context* late_context() {
  static pcre2_match_context* const context = limited_context();
  return context;
}

pcre2_match_context* thread_context() {
  if (thread_context_gone) return late_context();
  thread_local ThreadContext context;
  return context.context;
}

// ---------------------------------------------------------------------------
// Replacement templates (Python's re._parser.parse_template).

struct Piece {
  std::string literal;
  std::size_t group = kNone;  // kNone: literal piece
};

}  // namespace

struct Regex::Impl {
  std::string pattern;
  unsigned flags = 0;
  pcre2_code* code = nullptr;
  std::size_t groups = 0;
  std::shared_ptr<const std::vector<std::pair<std::string, std::size_t>>> names;
  mutable std::atomic<bool> last_limit{false};
  mutable std::atomic<std::uint64_t> limit_count{0};

  Impl(std::string_view source, unsigned given_flags) : pattern(source), flags(given_flags) {
    compile();
  }
  ~Impl() { pcre2_code_free(code); }

  void compile();
  void read_names();
  std::size_t group_index(std::string_view name) const;

  enum class Outcome { Found, NotFound, Limit };
  Outcome run(std::string_view subject, std::size_t pos, std::uint32_t options,
              pcre2_match_data* data) const;
  std::vector<Piece> parse_template(std::string_view repl) const;
  void record(bool hit) const {
    last_limit.store(hit);
    if (hit) ++limit_count;
  }
};

void Regex::Impl::compile() {
  Translation t = Translator(pattern, flags).run();
  flags = t.flags;
  // ALT_CIRCUMFLEX: in MULTILINE mode "^" also matches after a final newline.
  std::uint32_t options =
      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_CIRCUMFLEX;
  if (!(flags & ASCII)) options |= PCRE2_UCP;
  if (flags & IGNORECASE) options |= PCRE2_CASELESS;
  if (flags & MULTILINE) options |= PCRE2_MULTILINE;
  if (flags & DOTALL) options |= PCRE2_DOTALL;
  if (flags & VERBOSE) options |= PCRE2_EXTENDED;

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(t.text.data()), t.text.size(), options, &error,
                       &offset, context);
  pcre2_compile_context_free(context);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    std::size_t position = t.origin[std::min<std::size_t>(offset, t.origin.size() - 1)];
    fail_pattern(pattern, reinterpret_cast<const char*>(message), position);
  }
  // Without JIT support (or on failure) the interpreter runs the pattern.
  // Under valgrind it always does: the JIT's code reads a subject 16 bytes
  // at a time, past its end inside its block (reported as invalid reads),
  // and valgrind sees none of its instructions' names.
  if (!ZELTO_UNDER_VALGRIND()) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  std::uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  groups = count;
  read_names();
}

void Regex::Impl::read_names() {
  std::uint32_t count = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::pair<std::string, std::size_t>> list;
  for (std::uint32_t k = 0; k < count; ++k) {
    PCRE2_SPTR entry = table + k * entry_size;
    std::size_t index = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    list.emplace_back(reinterpret_cast<const char*>(entry + 2), index);
  }
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  names = std::make_shared<const std::vector<std::pair<std::string, std::size_t>>>(std::move(list));
}

std::size_t Regex::Impl::group_index(std::string_view name) const {
  for (const auto& [n, index] : *names) {
    if (n == name) return index;
  }
  return kNone;
}

Regex::Impl::Outcome Regex::Impl::run(std::string_view subject, std::size_t pos,
                                      std::uint32_t options, pcre2_match_data* data) const {
  static const char kEmpty[] = "";
  PCRE2_SPTR text = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : kEmpty);
  int rc = pcre2_match(code, text, subject.size(), pos, options, data, thread_context());
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    rc = pcre2_match(code, text, subject.size(), pos, options | PCRE2_NO_JIT, data,
                     thread_context());
  }
  if (rc >= 0) return Outcome::Found;
  switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
      return Outcome::Limit;
    default:
      return Outcome::NotFound;
  }
}

std::vector<Piece> Regex::Impl::parse_template(std::string_view repl) const {
  std::vector<Piece> pieces;
  auto literal = [&](std::string_view text) {
    if (pieces.empty() || pieces.back().group != kNone) pieces.push_back({});
    pieces.back().literal += text;
  };
  auto bad = [&](const std::string& why, std::size_t at) {
    throw PatternError("The replacement template " + quote(repl) + " is not valid: " + why +
                       " at position " + std::to_string(at) +
                       "; write groups as \\1 or \\g<name> and a backslash as \\\\.");
  };
  auto add_group = [&](std::size_t index, std::size_t at) {
    if (index > groups) {
      bad("invalid group reference " + std::to_string(index) + " (the pattern has " +
              std::to_string(groups) + " groups)",
          at);
    }
    pieces.push_back({"", index});
  };
  std::size_t i = 0;
  while (i < repl.size()) {
    char c = repl[i];
    if (c != '\\') {
      std::size_t j = repl.find('\\', i);
      if (j == kNone) j = repl.size();
      literal(repl.substr(i, j - i));
      i = j;
      continue;
    }
    std::size_t at = i;
    if (i + 1 >= repl.size()) bad("bad escape (end of template)", at);
    char d = repl[i + 1];
    i += 2;
    if (d == 'g') {
      if (i >= repl.size() || repl[i] != '<') bad("missing <", i);
      std::size_t close = repl.find('>', i + 1);
      if (close == kNone) bad("missing >, unterminated name", i + 1);
      std::string_view name = repl.substr(i + 1, close - i - 1);
      if (name.empty()) bad("missing group name", i + 1);
      bool digits = true;
      for (char n : name) digits = digits && is_digit(n);
      if (digits) {
        std::size_t index = name.size() > 9 ? kNone : std::stoul(std::string(name));
        add_group(index == kNone ? groups + 1 : index, i + 1);
      } else {
        std::size_t index = group_index(name);
        if (index == kNone) bad("unknown group name '" + std::string(name) + "'", i + 1);
        pieces.push_back({"", index});
      }
      i = close + 1;
    } else if (d == '0') {
      unsigned value = 0;
      for (int k = 0; k < 2 && i < repl.size() && is_octal(repl[i]); ++k, ++i) {
        value = value * 8 + (repl[i] - '0');
      }
      std::string ch;
      utf8::append(ch, static_cast<char32_t>(value));
      literal(ch);
    } else if (is_digit(d)) {
      std::string number(1, d);
      bool octal = false;
      if (i < repl.size() && is_digit(repl[i])) {
        number += repl[i++];
        if (is_octal(number[0]) && is_octal(number[1]) && i < repl.size() && is_octal(repl[i])) {
          number += repl[i++];
          octal = true;
          unsigned value = std::stoul(number, nullptr, 8);
          if (value > 0377) bad("octal escape value \\" + number + " outside of range 0-0o377", at);
          std::string ch;
          utf8::append(ch, static_cast<char32_t>(value));
          literal(ch);
        }
      }
      if (!octal) add_group(std::stoul(number), at + 1);
    } else {
      bool known = false;
      for (const auto& e : kTemplateEscapes) {
        if (e.letter == d) {
          literal(std::string(1, e.value));
          known = true;
        }
      }
      if (!known) {
        if (std::isalpha(static_cast<unsigned char>(d))) {
          bad(std::string("bad escape \\") + d, at);
        }
        literal(repl.substr(at, 2));  // "\-" stays as written
      }
    }
  }
  return pieces;
}

namespace {

// Match data sized for the pattern, freed at scope end.
class MatchData {
 public:
  explicit MatchData(const pcre2_code* code)
      : data_(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!data_) throw Error("There is not enough memory to run a regular expression.");
  }
  ~MatchData() { pcre2_match_data_free(data_); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* get() const { return data_; }
  PCRE2_SIZE* spans() const { return pcre2_get_ovector_pointer(data_); }

 private:
  pcre2_match_data* data_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Match

namespace {

void check_group(const Match& m, std::size_t index) {
  if (index > m.groups()) {
    throw Error("The match has no group " + std::to_string(index) + "; it has " +
                std::to_string(m.groups()) + " groups.");
  }
}

}  // namespace

std::size_t Match::groups() const {
  return spans_.empty() ? 0 : spans_.size() - 1;
}

bool Match::matched(std::size_t index) const {
  return index < spans_.size() && spans_[index].first != kNone;
}

std::string Match::group(std::size_t index) const {
  check_group(*this, index);
  if (!matched(index)) return {};
  return subject_->substr(spans_[index].first, spans_[index].second - spans_[index].first);
}

std::string Match::group(std::string_view name) const {
  for (const auto& [n, index] : *names_) {
    if (n == name) return group(index);
  }
  throw Error("The match has no group named \"" + std::string(name) + "\".");
}

std::size_t Match::start(std::size_t index) const {
  check_group(*this, index);
  return spans_[index].first;
}

std::size_t Match::end(std::size_t index) const {
  check_group(*this, index);
  return spans_[index].second;
}

std::vector<std::pair<std::string, std::optional<std::string>>> Match::groupdict() const {
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  for (const auto& [name, index] : *names_) {
    out.emplace_back(name,
                     matched(index) ? std::optional<std::string>(group(index)) : std::nullopt);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Regex

// Walks the matches of a subject with Python's rules for empty matches: after
// an empty match the next one may not be empty at the same place; after a
// non-empty match an empty one right at its end is allowed (Python 3.7+).
class Regex::Scanner {
 public:
  Scanner(const Regex::Impl& impl, std::string_view subject)
      : impl_(impl), subject_(subject), data_(impl.code) {}

  bool next() {
    if (done_ || pos_ > subject_.size()) return false;
    auto outcome =
        impl_.run(subject_, pos_, must_advance_ ? PCRE2_NOTEMPTY_ATSTART : 0, data_.get());
    if (outcome != Regex::Impl::Outcome::Found) {
      limit_ = outcome == Regex::Impl::Outcome::Limit;
      done_ = true;
      return false;
    }
    start_ = data_.spans()[0];
    end_ = data_.spans()[1];
    if (end_ < start_ || end_ < pos_) {  // cannot happen without \K tricks; stop safely
      done_ = true;
      return false;
    }
    must_advance_ = start_ == end_;
    pos_ = end_;
    return true;
  }

  std::size_t start() const { return start_; }
  std::size_t end() const { return end_; }
  const PCRE2_SIZE* spans() const { return data_.spans(); }
  bool limit() const { return limit_; }

 private:
  const Regex::Impl& impl_;
  std::string_view subject_;
  MatchData data_;
  std::size_t pos_ = 0, start_ = 0, end_ = 0;
  bool must_advance_ = false, done_ = false, limit_ = false;
};

Regex::Regex(std::string_view pattern, unsigned flags)
    : impl_(std::make_unique<Impl>(pattern, flags)) {}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::Regex(const Regex& other)
    : impl_(std::make_unique<Impl>(other.impl_->pattern, other.impl_->flags)) {}
Regex& Regex::operator=(const Regex& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(other.impl_->pattern, other.impl_->flags);
  return *this;
}

const std::string& Regex::pattern() const {
  return impl_->pattern;
}

Match Regex::make_match(std::shared_ptr<const std::string> subject,
                        const std::size_t* spans) const {
  const Impl& impl = *impl_;
  Match m;
  m.subject_ = std::move(subject);
  m.names_ = impl.names;
  m.spans_.reserve(impl.groups + 1);
  for (std::size_t g = 0; g <= impl.groups; ++g) {
    if (spans[2 * g] == PCRE2_UNSET) {
      m.spans_.emplace_back(kNone, kNone);
    } else {
      m.spans_.emplace_back(spans[2 * g], spans[2 * g + 1]);
    }
  }
  return m;
}

std::optional<Match> Regex::search(std::string_view subject, std::size_t pos) const {
  return find(subject, pos, 0);
}

std::optional<Match> Regex::match(std::string_view subject, std::size_t pos) const {
  return find(subject, pos, PCRE2_ANCHORED);
}

std::optional<Match> Regex::fullmatch(std::string_view subject) const {
  return find(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::optional<Match> Regex::find(std::string_view subject, std::size_t pos,
                                 std::uint32_t options) const {
  MatchData data(impl_->code);
  auto outcome = impl_->run(subject, std::min(pos, subject.size()), options, data.get());
  impl_->record(outcome == Impl::Outcome::Limit);
  if (outcome != Impl::Outcome::Found) return std::nullopt;
  return make_match(std::make_shared<const std::string>(subject), data.spans());
}

bool Regex::test(std::string_view subject) const {
  MatchData data(impl_->code);
  auto outcome = impl_->run(subject, 0, 0, data.get());
  impl_->record(outcome == Impl::Outcome::Limit);
  return outcome == Impl::Outcome::Found;
}

std::vector<Match> Regex::finditer(std::string_view subject) const {
  std::vector<Match> out;
  auto shared = std::make_shared<const std::string>(subject);
  Scanner scan(*impl_, *shared);
  while (scan.next()) out.push_back(make_match(shared, scan.spans()));
  impl_->record(scan.limit());
  return out;
}

std::vector<std::string> Regex::findall(std::string_view subject) const {
  std::vector<std::string> out;
  Scanner scan(*impl_, subject);
  std::size_t g = impl_->groups == 1 ? 1 : 0;
  while (scan.next()) {
    const PCRE2_SIZE* s = scan.spans();
    if (s[2 * g] == PCRE2_UNSET) {
      out.emplace_back();
    } else {
      out.emplace_back(subject.substr(s[2 * g], s[2 * g + 1] - s[2 * g]));
    }
  }
  impl_->record(scan.limit());
  return out;
}

std::string Regex::sub(std::string_view repl, std::string_view subject, std::size_t count) const {
  std::vector<Piece> pieces = impl_->parse_template(repl);
  std::string out;
  std::size_t last = 0, n = 0;
  Scanner scan(*impl_, subject);
  while ((count == 0 || n < count) && scan.next()) {
    // The text as long as the subject at first: no doubling past it when
    // the matches are replaced by shorter text.
    if (n == 0) out.reserve(subject.size());
    out.append(subject.substr(last, scan.start() - last));
    const PCRE2_SIZE* s = scan.spans();
    for (const Piece& piece : pieces) {
      if (piece.group == kNone) {
        out += piece.literal;
      } else if (s[2 * piece.group] != PCRE2_UNSET) {
        out.append(subject.substr(s[2 * piece.group], s[2 * piece.group + 1] - s[2 * piece.group]));
      }
    }
    last = scan.end();
    ++n;
  }
  out.append(subject.substr(last));
  impl_->record(scan.limit());
  return out;
}

std::vector<std::string> Regex::split(std::string_view subject, std::size_t maxsplit) const {
  std::vector<std::string> out;
  std::size_t last = 0, n = 0;
  Scanner scan(*impl_, subject);
  while ((maxsplit == 0 || n < maxsplit) && scan.next()) {
    out.emplace_back(subject.substr(last, scan.start() - last));
    const PCRE2_SIZE* s = scan.spans();
    for (std::size_t g = 1; g <= impl_->groups; ++g) {
      if (s[2 * g] == PCRE2_UNSET) {
        out.emplace_back();
      } else {
        out.emplace_back(subject.substr(s[2 * g], s[2 * g + 1] - s[2 * g]));
      }
    }
    last = scan.end();
    ++n;
  }
  out.emplace_back(subject.substr(last));
  impl_->record(scan.limit());
  return out;
}

bool Regex::limit_hit() const {
  return impl_->last_limit.load();
}

std::uint64_t Regex::limit_hits() const {
  return impl_->limit_count.load();
}

std::string regex_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (kSpecialChars.find(c) != kNone) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace zelto
