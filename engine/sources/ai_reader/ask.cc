// Asking: recorded answer files, the hosted Messages API with the user's own
// key, the local server; the conformance test of hosted answers and the
// question keys.
//
// The hosted call is made with the core HTTP client against
// ZELTO_READER_API_URL: POST /v1/messages with the headers the official client
// sends (x-api-key, anthropic-version, content-type), no redirects followed
// (the key must not reach another address), each wait bounded by the call
// limit, ended by a stop, and an answer larger than ANSWER_CAP given up.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai_reader.h"
#include "core/digest.h"
#include "core/http.h"
#include "core/text.h"

namespace zelto::reader {

namespace {

// Booleans also pass as numbers and integers. A value parsed as floating point, such as 3.0,
// passes as "number" but not as "integer", and null passes none of the six.
bool passes(const Json& v, const std::string& type) {
  if (type == "boolean") return v.is_boolean();
  if (type == "string") return v.is_string();
  if (type == "number") return v.is_number() || v.is_boolean();
  if (type == "integer") return v.is_number_integer() || v.is_number_unsigned() || v.is_boolean();
  if (type == "object") return v.is_object();
  if (type == "array") return v.is_array();
  return true;  // a type outside the table is not tested
}

// The types that passes() tests; follows_schema skips a property of any other type, so a type
// added there must be added here too.
const std::vector<std::string> TYPES = {"boolean", "string", "number",
                                        "integer", "object", "array"};

// A file that isn't there means no answer, and so does one holding JSON null. One that exists but
// can't be opened or isn't UTF-8 throws, so a broken recording isn't taken for a missing one.
std::optional<Json> read_recorded(const std::string& folder, const std::string& key) {
  std::filesystem::path p = std::filesystem::path(folder) / recorded_name(key);
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) throw FileError("The recorded answer " + p.string() + " could not be read.");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  if (!is_valid_utf8(text))
    throw ParseError("The recorded answer " + p.string() + " is not UTF-8 text.");
  Json v = loads(text);
  if (v.is_null()) return std::nullopt;
  return v;
}

}  // namespace

// Each run of other bytes becomes one "_", so "a b//c" gives "a_b_c.json", and a letter of several
// UTF-8 bytes gives one "_" too. A "_" already in the key is kept and ends the run.
std::string recorded_name(const std::string& key) {
  std::string out;
  bool in_run = false;
  for (char ch : key) {
    unsigned char u = static_cast<unsigned char>(ch);
    bool ok = (u < 0x80) && (std::isalnum(u) || ch == '.' || ch == '_' || ch == '-');
    if (ok) {
      out += ch;
      in_run = false;
    } else if (!in_run) {
      out += '_';
      in_run = true;
    }
  }
  // Cut before the ending is added, so the whole name is at most 155 bytes.
  if (out.size() > 150) out.resize(150);
  return out + ".json";
}

// The first part stays readable and the digest covers all parts: {"a", "b"} gives "a-" and the
// first 12 hex digits of the SHA-1 of "a|b". The order of the parts matters, and changing the
// separator or the length would change the names recorded answers are found under.
std::string key_of(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += '|';
    joined += parts[i];
  }
  return (parts.empty() ? std::string() : parts[0]) + "-" + sha1_hex(joined).substr(0, 12);
}

// Tests the top level only: required names must be present and typed properties must match. Nested
// values aren't looked into, extra fields are kept, and a passing answer comes back unchanged.
std::optional<Json> follows_schema(const Json& answer, const Json& schema) {
  try {
    if (!answer.is_object()) return std::nullopt;
    if (schema.is_object() && schema.contains("required")) {
      for (const auto& name : schema["required"])
        if (!name.is_string() || !answer.contains(name.get<std::string>())) return std::nullopt;
    }
    if (schema.is_object() && schema.contains("properties")) {
      for (const auto& [name, desc] : schema["properties"].items()) {
        // An absent property is no failure here, since the required names were tested above.
        if (!answer.contains(name) || !desc.is_object() || !desc.contains("type")) continue;
        // A type given as a list, such as ["string", "null"], refuses any answer that has that
        // property.
        if (!desc["type"].is_string()) return std::nullopt;
        const std::string type = desc["type"].get<std::string>();
        if (std::find(TYPES.begin(), TYPES.end(), type) == TYPES.end()) continue;
        if (!passes(answer[name], type)) return std::nullopt;
      }
    }
    return answer;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An empty mode equals none of these names and so gives no answer. Errors from a recorded file
// pass through to the caller, while ask_with_key turns its own into no answer.
std::optional<Json> Reader::ask(const std::string& key, const std::string& system,
                                const std::string& prompt, const Json& schema) {
  if (mode == "recorded") return read_recorded(recorded.value_or(""), key);
  if (mode == "key") return ask_with_key(system, prompt, schema);
  if (mode == "local") return ask_local(system, prompt, schema);
  return std::nullopt;
}

std::optional<Json> Reader::ask_with_key(const std::string& system, const std::string& prompt,
                                         const Json& schema) {
  // Tested before anything is sent, so a stop that came between two questions also marks the
  // reader as stalled.
  if (stop_asked()) {
    stalled = "by the user";
    return std::nullopt;
  }
  if (!key || key->empty()) return std::nullopt;
  try {
    Json body = Json::object();
    body["model"] = model.value_or(std::string(KEY_MODEL));
    body["max_tokens"] = 2000;
    body["system"] = system + "\nAnswer with JSON only, following this schema: " + dumps(schema);
    body["messages"] = Json::array({Json{{"role", "user"}, {"content", prompt}}});
    http::Request r;
    r.method = "POST";
    r.url = api + "/v1/messages";
    r.headers.add("x-api-key", *key);
    r.headers.add("anthropic-version", std::string(API_VERSION));
    r.headers.add("content-type", "application/json");
    r.headers.add("accept", "application/json");
    r.secret_headers = {"x-api-key"};
    r.follow_redirects = false;
    r.body = dumps(body);
    // The flag alone would miss stops the host counts in STOP_SIGNALS; stop_asked covers both.
    r.stop = &STOP.asked;
    r.should_stop = stop_asked;
    // Bounds each wait, not the whole call: an answer that keeps arriving may take longer in
    // total.
    r.idle_timeout = WAITS.call;
    r.max_body = ANSWER_CAP;
    http::CurlClient client;
    auto answer = client.send(r);
    if (answer.status != 200) return std::nullopt;
    Json reply = loads(answer.body);
    std::string text;
    if (reply.is_object() && reply.contains("content") && reply["content"].is_array()) {
      // The text may come in several blocks, which are joined in order; blocks of other types are
      // skipped.
      for (const auto& block : reply["content"])
        if (block.is_object() && block.contains("type") && block["type"] == "text" &&
            block.contains("text") && block["text"].is_string())
          text += block["text"].get<std::string>();
    }
    // Drops words or code fences around the object: 'Here: {"a":1} ok' leaves '{"a":1}'. The last
    // brace is taken so that nested objects stay whole.
    auto first = text.find('{');
    auto last = text.rfind('}');
    if (first == std::string::npos || last == std::string::npos || last < first)
      return std::nullopt;
    return follows_schema(loads(std::string_view(text).substr(first, last - first + 1)), schema);
  } catch (const http::RequestError& e) {
    // The flag is asked as well, so a stop counts even when the call ended with another kind of
    // error. Other failures leave stalled alone, and the next question is sent as usual.
    if (e.kind() == "Stopped" || stop_asked()) stalled = "by the user";
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zelto::reader
