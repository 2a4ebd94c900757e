// The doors a client reads a crawl through, over one engine host's folders:
// the All flags workbook read back with openpyxl, a tool of the engine's MCP
// server through the official MCP client, and the terminal command `zelto`.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine_process.h"
#include "job_records.h"
#include "workbook_io.h"

namespace zelto::testing {

// The workbook of the crawl in `run_dir`, made into a folder of `engine`'s
// own and read back.
inline nlohmann::json workbook_of(Engine& engine, const std::filesystem::path& run_dir) {
  std::filesystem::path out = engine.root() / "wb";
  std::filesystem::create_directories(out);
  Answer r = engine.run({"-m", "zelto_xlsx", run_dir.string(), "--out", out.string()});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  return xlsx::testing::read_back(last_record(r.out).value("file", std::string()));
}

// A tool of the engine's MCP server through the official MCP client: its
// answer.
inline nlohmann::json mcp_tool(Engine& engine, const char* name, const nlohmann::json& args) {
  const std::filesystem::path source = ZELTO_SOURCE_DIR;
  const std::filesystem::path out = engine.root() / (std::string(name) + ".json");
  std::string cmd = "cd '" + engine.root().string() + "' && env -i PATH=\"$PATH\" HOME='" +
                    engine.root().string() + "' ZELTO_RUNS='" + engine.runs().string() +
                    "' ZELTO_DATA='" + engine.data().string() + "' node '" +
                    (source / "tests/front/mcp/node/call_tool.mjs").string() + "' '" +
                    Engine::bridge_path() + "' " + name + " '" + args.dump() + "' > '" +
                    out.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return nlohmann::json::parse(file_text(out), nullptr, false);
}

// The terminal command's words, run to their end in a wide terminal: what
// it printed.
inline std::string zelto_said(Engine& engine, const Words& words) {
  const std::filesystem::path zelto =
      std::filesystem::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
  auto env = engine.env();
  env["COLUMNS"] = "400";
  JobProcess p(words, env, "", zelto.string());
  Answer a = p.finish(120s);
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  return a.out + a.err;
}

}  // namespace zelto::testing
