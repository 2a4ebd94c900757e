/*
 * Turns the text of a served folder's script into a list of entries, each with a method, a path
 * and at least one answer. load_server_script reads the file and hands its text to
 * parse_server_script, which checks the outer JSON object and passes one key and its value at a
 * time to a Reader. The Reader splits the key, then builds one Answer per answer object, checking
 * a field's type before storing it. Invalid content ends in fail(), which throws, so a caller gets
 * the whole list or none of it.
 */
#include "server_script.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/errors.h"
#include "static_folder.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The names answer() accepts. A new field needs its name here, its own branch in answer() and a
// mention in kFieldList, which the error message prints.
const char* const kFields[] = {"status", "location",     "headers",     "body",
                               "file",   "content_type", "retry_after", "delay",
                               "gzip",   "chunked",      "drip",        "drop"};
const char* const kFieldList =
    "status, location, headers, body, file, content_type, retry_after, delay, gzip, chunked, "
    "drip and drop";

class Reader {
 public:
  Reader(fs::path root) : root_(std::move(root)) {}

  // Takes the message without its full stop, which is added here. As it does not return, callers
  // can use the checked value straight after the test.
  [[noreturn]] void fail(const std::string& what) const {
    throw ParseError("The server script " + (root_ / kServerScriptName).string() +
                     " is not valid: " + what + ".");
  }

  ScriptEntry entry(const std::string& key, const json& value) {
    // Set before the first check, because where() puts this key into the messages of the helpers
    // below.
    key_ = key;
    ScriptEntry e;
    // Splits at the first space: "POST /form" gives "POST" and "/form", while "/old" has no space
    // and gives an empty method. The empty method passes the capitals check, since all_of holds
    // for no characters; "post /form" fails it.
    size_t space = key.find(' ');
    e.method = space == std::string::npos ? "" : key.substr(0, space);
    e.path = space == std::string::npos ? key : key.substr(space + 1);
    bool method_ok =
        std::all_of(e.method.begin(), e.method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!method_ok || e.path.empty() || e.path.front() != '/')
      fail("the key \"" + key +
           "\" is neither a path starting with \"/\" nor a method and a path such as "
           "\"POST /form\"");
    // A single object becomes a list of one, so answers is not empty once entry() returns.
    if (value.is_object()) {
      e.answers.push_back(answer(value));
    } else if (value.is_array() && !value.empty()) {
      for (const auto& item : value) {
        if (!item.is_object()) fail(where() + " lists something that is not an answer object");
        e.answers.push_back(answer(item));
      }
    } else {
      fail(where() + " must be an answer object or a non-empty list of them");
    }
    return e;
  }

 private:
  std::string where() const { return "the entry \"" + key_ + "\""; }

  std::string text(const json& v, const char* field) const {
    if (!v.is_string()) fail(where() + " gives \"" + field + "\" that is not a string");
    return v.get<std::string>();
  }

  double seconds(const json& v, const char* field) const {
    if (!v.is_number() || v.get<double>() < 0)
      fail(where() + " gives \"" + field + "\" that is not a number of seconds of 0 or more");
    return v.get<double>();
  }

  bool boolean(const json& v, const char* field) const {
    if (!v.is_boolean()) fail(where() + " gives \"" + field + "\" that is not true or false");
    return v.get<bool>();
  }

  Answer answer(const json& obj) {
    for (const auto& [name, v] : obj.items()) {
      if (std::find(std::begin(kFields), std::end(kFields), name) == std::end(kFields))
        fail(where() + " has the unknown field \"" + name + "\" (the fields are " + kFieldList +
             ")");
    }
    Answer a;
    // Handled before "status", so that a given status replaces the 302 set here: with "status" 301
    // the answer ends as 301, without it as 302.
    if (obj.contains("location")) {
      a.location = text(obj["location"], "location");
      a.status = 302;
    }
    if (obj.contains("status")) {
      const json& v = obj["status"];
      if (!v.is_number_integer() || v.get<int>() < 100 || v.get<int>() > 999)
        fail(where() + " gives a \"status\" that is not a whole number from 100 to 999");
      a.status = v.get<int>();
    }
    if (obj.contains("headers")) headers(obj["headers"], a);
    if (obj.contains("body") && obj.contains("file"))
      fail(where() + " gives both \"body\" and \"file\"; keep one");
    if (obj.contains("body")) a.body = text(obj["body"], "body");
    if (obj.contains("file")) read_body_file(text(obj["file"], "file"), a);
    // Comes after "file", whose lookup sets a type from the file's extension, so that a type given
    // in the script wins.
    if (obj.contains("content_type")) a.content_type = text(obj["content_type"], "content_type");
    if (obj.contains("retry_after")) {
      const json& v = obj["retry_after"];
      // The JSON parser stores a whole number of 0 or more as unsigned, so 120 becomes "120",
      // while -5 and 1.5 match neither branch and fail. A string is kept as it stands.
      if (v.is_number_unsigned()) {
        a.retry_after = std::to_string(v.get<unsigned long long>());
      } else if (v.is_string()) {
        a.retry_after = v.get<std::string>();
      } else {
        fail(where() + " gives \"retry_after\" that is neither whole seconds nor a date string");
      }
    }
    if (obj.contains("delay")) a.delay = seconds(obj["delay"], "delay");
    if (obj.contains("gzip")) a.gzip = boolean(obj["gzip"], "gzip");
    if (obj.contains("chunked")) a.chunked = boolean(obj["chunked"], "chunked");
    if (obj.contains("drip")) drip(obj["drip"], a);
    if (obj.contains("drop")) {
      std::string how = text(obj["drop"], "drop");
      if (how == "close") {
        a.drop = Drop::Close;
      } else if (how == "reset") {
        a.drop = Drop::Reset;
      } else {
        fail(where() + " gives \"drop\": \"" + how + "\"; use \"close\" or \"reset\"");
      }
    }
    return a;
  }

  void headers(const json& v, Answer& a) const {
    if (!v.is_object()) fail(where() + " gives \"headers\" that is not an object");
    for (const auto& [name, value] : v.items()) {
      if (value.is_string()) {
        a.header(name, value.get<std::string>());
      } else if (value.is_array()) {
        // A list calls header() once per item with the same name, in the list's order.
        for (const auto& one : value) a.header(name, text(one, "headers"));
      } else {
        fail(where() + " gives the header \"" + name + "\" a value that is not text");
      }
    }
  }

  void drip(const json& v, Answer& a) const {
    // The order of these tests matters: a const object may be indexed only once "bytes" is known
    // to be there, and the value is read only once it is known to be unsigned.
    if (!v.is_object() || !v.contains("bytes") || !v["bytes"].is_number_unsigned() ||
        v["bytes"].get<size_t>() == 0)
      fail(where() + " gives \"drip\" without a whole number of \"bytes\" above 0");
    for (const auto& [name, ignored] : v.items())
      if (name != "bytes" && name != "pause")
        fail(where() + " gives \"drip\" the unknown field \"" + name + "\" (use bytes and pause)");
    a.drip_bytes = v["bytes"].get<size_t>();
    if (v.contains("pause")) a.drip_pause = seconds(v["pause"], "drip pause");
  }

  // The slash in front makes the name a URL path, so the rules of find_static_file hold here too:
  // "../x", a hidden name and the script itself are refused, as is a folder named without its
  // closing slash. The body is read during parsing, so later changes to the file do not reach this
  // answer.
  void read_body_file(const std::string& name, Answer& a) const {
    StaticLookup file = find_static_file(root_, "/" + name);
    if (file.kind != StaticLookup::Found)
      fail(where() + " names the file \"" + name + "\", which is not a file inside the folder");
    a.body = std::move(file.body);
    a.content_type = file.content_type;
  }

  fs::path root_;
  std::string key_;
};

}  // namespace

std::vector<ScriptEntry> parse_server_script(const std::string& text, const fs::path& root) {
  Reader reader(root);
  // With exceptions off, bad JSON comes back as a discarded value, which lets fail() name the
  // script in the error. ordered_json keeps the keys in the script's order, and the entries follow
  // it.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) reader.fail("it is not JSON; check it with a JSON checker");
  if (!doc.is_object()) reader.fail("it must be one JSON object mapping paths to answers");
  std::vector<ScriptEntry> out;
  for (const auto& [key, value] : doc.items()) out.push_back(reader.entry(key, value));
  return out;
}

std::vector<ScriptEntry> load_server_script(const fs::path& root) {
  fs::path file = root / kServerScriptName;
  std::error_code ec;
  // A folder without a script is an ordinary case and gives an empty list. An empty script file is
  // not: its text is no JSON, so parsing throws.
  if (!fs::exists(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw FileError("The server script " + file.string() +
                    " could not be read; check that it is a readable file.");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_server_script(text.str(), root);
}

}  // namespace zelto::testkit
