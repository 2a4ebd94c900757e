// Input schemas from the tools' parameters, and the tool table in the form
// of the MCP tool list (the "tools" mode prints it; tools/list answers it).
#include "mcp.h"

namespace zelto::mcp {

namespace {

const char* type_word(Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return "integer";
    case Kind::Number:
      return "number";
    case Kind::Boolean:
      return "boolean";
    case Kind::Object:
      return "object";
    case Kind::Array:
      return "array";
    case Kind::Text:
    case Kind::Other:
      break;
  }
  return "string";
}

Json property_schema(const Param& p) {
  Json plain = {{"type", type_word(p.kind)}};
  if (p.kind == Kind::Array && p.items) plain["items"] = {{"type", type_word(*p.items)}};
  Json outer = p.nullable ? Json{{"anyOf", Json::array({plain, {{"type", "null"}}})}} : plain;
  if (p.def) outer["default"] = *p.def;
  return outer;
}

// The hints under their MCP names; only those that were set.
Json annotations(const Hints& h) {
  Json out = Json::object();
  if (h.read_only) out["readOnlyHint"] = *h.read_only;
  if (h.destructive) out["destructiveHint"] = *h.destructive;
  if (h.idempotent) out["idempotentHint"] = *h.idempotent;
  if (h.open_world) out["openWorldHint"] = *h.open_world;
  return out;
}

}  // namespace

std::string kind_word(Kind kind) {
  return type_word(kind);
}

Json schema_of(const Tool& tool) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const Param& p : tool.params) {
    properties[p.name] = property_schema(p);
    if (!p.def) required.push_back(p.name);
  }
  Json schema = {{"type", "object"}, {"properties", properties}};
  if (!required.empty()) schema["required"] = required;
  return schema;
}

Json tool_table() {
  Json rows = Json::array();
  for (const Tool& t : tool_registry()) {
    rows.push_back({{"name", t.name},
                    {"description", t.description},
                    {"inputSchema", schema_of(t)},
                    {"annotations", annotations(t.hints)}});
  }
  return rows;
}

}  // namespace zelto::mcp
