/*
 * Holds the fixed list of commands with their typed arguments, and turns a request's JSON
 * arguments into typed values. A caller looks a command up by name, then passes the found entry
 * with the JSON to the check, which converts one argument after another. The first bad argument
 * ends the check with an ArgumentError whose text names the argument and the command.
 */
#include "command_table.h"

#include <limits>

namespace zelto::shell {
namespace {

using T = ArgType;

const std::vector<CommandSpec> kCommands = {
    {"sites", {}, true},
    {"site_data", {{"host", T::Text}}, true},
    {"crawl_data", {{"run", T::Text}}, true},
    {"crawl_lines", {{"run", T::Text}}, true},
    {"page_data", {{"run", T::Text}, {"url", T::Text}}, true},
    {"variants", {{"target", T::Text}}, true},
    {"siteinfo", {{"target", T::Text}}, true},
    {"subdomains", {{"host", T::Text}}, true},
    {"icon", {{"host", T::Text}}, true},
    {"chrome", {}, true},
    {"update_check", {}, true},
    {"source_search", {{"run", T::Text}, {"spec", T::Text}}, true},
    {"import_preview", {{"file", T::Text}, {"mapping", T::Text}}, true},
    {"export_crawl", {{"run", T::Text}, {"dest", T::Text}, {"to", T::OptText}}, true},
    {"ask", {{"question", T::Text}, {"menu", T::Text}, {"warm", T::Flag}}, true},
    {"store", {{"cmd", T::Text}, {"action", T::Text}, {"arg", T::Text}, {"input", T::Text}}, true},
    {"connections",
     {{"action", T::Text}, {"arg", T::Text}, {"host", T::Text}, {"input", T::Text}},
     true},
    {"tracker", {{"action", T::Text}, {"name", T::Text}, {"input", T::Text}}, true},
    {"tools", {{"action", T::Text}}, true},
    {"projects", {{"action", T::Text}, {"input", T::Text}}, true},
    {"dashboards", {{"action", T::Text}, {"input", T::Text}}, true},
    {"ranges", {{"action", T::Text}}, true},
    {"run_job", {{"kind", T::Text}, {"args", T::Texts}}},
    {"signal_job", {{"id", T::Whole}, {"action", T::Text}}},
    {"jobs_held", {}},
    {"quit_now", {{"background", T::Flag}}},
    {"quit_cancel", {}},
    {"quit_close_now", {}},
    {"pet_window", {{"on", T::Flag}, {"x", T::OptWhole32}, {"y", T::OptWhole32}}},
    {"pet_fit", {{"w", T::Number}, {"h", T::Number}}},
    {"pet_show_main", {}},
    {"selftest_mode", {}},
    {"selftest_note", {{"note", T::Text}}},
    {"selftest_sleep", {{"ms", T::Whole}}, true},
    {"selftest_snapshot", {{"name", T::Text}, {"html", T::Text}}},
    {"selftest_screenshot", {{"name", T::Text}}},
    {"selftest_report", {{"report", T::Text}}},
    {"menubar", {{"title", T::Text}, {"line1", T::Text}, {"line2", T::Text}}},
    {"stay_in_menubar", {{"on", T::Flag}}},
    {"keep_dock", {{"on", T::Flag}}},
};

// What a JSON value is, in the words of the argument errors.
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean ") + (v.get<bool>() ? "true" : "false");
    // dump() keeps the quotes and escapes, so the text "7" reads as string "7" and the number as
    // integer 7.
    case nlohmann::json::value_t::string:
      return "string " + v.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer " + v.dump();
    case nlohmann::json::value_t::number_float:
      return "floating point " + v.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// An optional type shares the wording of its plain form, since null is accepted before this text
// is needed.
const char* expected(ArgType type) {
  switch (type) {
    case T::Text:
    case T::OptText:
      return "a string";
    case T::Flag:
      return "a boolean";
    case T::Whole:
      return "u64";
    case T::Number:
      return "f64";
    case T::OptWhole32:
      return "i32";
    case T::Texts:
      return "a sequence of strings";
  }
  return "";
}

// For site_data without its host the text is: invalid args `host` for command `site_data`: command
// site_data missing required key host.
[[noreturn]] void refuse(const CommandSpec& c, const ArgSpec& a, const std::string& reason) {
  throw ArgumentError("invalid args `" + std::string(a.key) + "` for command `" +
                      std::string(c.name) + "`: " + reason);
}

[[noreturn]] void wrong_type(const CommandSpec& c, const ArgSpec& a, const nlohmann::json& v) {
  refuse(c, a, "invalid type: " + describe(v) + ", expected " + expected(a.type));
}

// A null pointer means the key is absent, which differs from a JSON null: a required Text reports
// a missing key for the first and an invalid type for the second, while an optional one turns both
// into an empty value.
ArgValue convert(const CommandSpec& c, const ArgSpec& a, const nlohmann::json* v) {
  bool optional = a.type == T::OptText || a.type == T::OptWhole32;
  if (!v) {
    if (optional) {
      // The empty value keeps the argument's own type, string or 32-bit integer, as a present one
      // would.
      if (a.type == T::OptText) return std::optional<std::string>();
      return std::optional<std::int32_t>();
    }
    refuse(c, a, "command " + std::string(c.name) + " missing required key " + std::string(a.key));
  }
  switch (a.type) {
    case T::Text:
      if (!v->is_string()) wrong_type(c, a, *v);
      return v->get<std::string>();
    case T::OptText:
      if (v->is_null()) return std::optional<std::string>();
      if (!v->is_string()) wrong_type(c, a, *v);
      return std::optional<std::string>(v->get<std::string>());
    case T::Flag:
      if (!v->is_boolean()) wrong_type(c, a, *v);
      return v->get<bool>();
    case T::Whole:
      // Tested first because is_number_integer() is also true for unsigned numbers, and one above
      // the signed 64-bit maximum would turn negative in the signed read below.
      if (v->is_number_unsigned()) return v->get<std::uint64_t>();
      if (!v->is_number_integer()) wrong_type(c, a, *v);
      // A negative number has the right type but a bad value: -5 gives "invalid value: integer -5,
      // expected u64", while 2.0 is already refused above as a floating point number.
      if (v->get<std::int64_t>() < 0)
        refuse(c, a, "invalid value: " + describe(*v) + ", expected u64");
      return static_cast<std::uint64_t>(v->get<std::int64_t>());
    case T::Number:
      // Whole numbers pass too: 3 becomes 3.0.
      if (!v->is_number()) wrong_type(c, a, *v);
      return v->get<double>();
    case T::OptWhole32: {
      if (v->is_null()) return std::optional<std::int32_t>();
      if (!v->is_number_integer()) wrong_type(c, a, *v);
      // Each number is compared in its own signedness. Read as signed, 18446744073709551615 would
      // be -1 and seem to fit.
      bool fits = v->is_number_unsigned()
                      ? v->get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                      : v->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                            v->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
      if (!fits) refuse(c, a, "invalid value: " + describe(*v) + ", expected i32");
      return std::optional<std::int32_t>(static_cast<std::int32_t>(v->get<std::int64_t>()));
    }
    case T::Texts: {
      if (!v->is_array()) wrong_type(c, a, *v);
      std::vector<std::string> out;
      // One item that is not a string refuses the whole list; an empty array gives an empty list.
      for (const auto& item : *v) {
        if (!item.is_string())
          refuse(c, a, "invalid type: " + describe(item) + ", expected a string");
        out.push_back(item.get<std::string>());
      }
      return out;
    }
  }
  // Reached only by a type value outside the cases above, each of which returns or throws.
  wrong_type(c, a, *v);
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  return kCommands;
}

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// while the program runs and the caller must not free it; an unknown name gives nullptr.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

std::string not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

Args check_args(const CommandSpec& command, const nlohmann::json& args) {
  Args out;
  // The walk follows the command's own list, not the JSON, so extra keys are ignored and each
  // listed argument gets an entry, even an absent optional one.
  for (const auto& spec : command.args) {
    const nlohmann::json* value = nullptr;
    // Anything but an object counts as having no keys: a command without arguments accepts null,
    // while one with a required argument reports it missing.
    if (args.is_object()) {
      auto it = args.find(std::string(spec.key));
      if (it != args.end()) value = &*it;
    }
    out.set(spec.key, convert(command, spec, value));
  }
  return out;
}

}  // namespace zelto::shell
