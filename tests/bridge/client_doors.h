// The doors a client reads a crawl through, over one engine host's folders:
// the All flags workbook read back with openpyxl, a tool of the engine's MCP
// server through the official MCP client, and the terminal command `zelto`.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The PDF report of the crawl in `run_dir`, made into a folder of
// `engine`'s own and read back with pdftotext, its white space folded to
// single spaces.
inline std::string pdf_text_of(Engine& engine, const std::filesystem::path& run_dir) {
  const std::filesystem::path out = engine.root() / "report";
  std::filesystem::create_directories(out);
  Answer r =
      engine.start({"-m", "zelto_report", run_dir.string(), "--out", out.string()})->finish(300s);
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  const nlohmann::json line = last_record(r.out);
  const std::string pdf = line.is_object() ? line.value("path", std::string()) : "";
  const std::filesystem::path txt = engine.root() / "report.txt";
  const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string text;
  bool space = false;
  for (char ch : file_text(txt)) {
    const bool s = ch == ' ' || ch == '\n' || ch == '\t';
    if (s && !space) text += ' ';
    if (!s) text += ch;
    space = s;
  }
  return text;
}

// The window's Overview of the crawl `run` over `engine`'s host.
inline nlohmann::json overview_of(Engine& engine, const std::string& run) {
  const std::filesystem::path source = ZELTO_SOURCE_DIR;
  JobProcess p({(source / "ui/tests/support/overview-of.js").string(), run}, engine.env(), "",
               "/usr/bin/node");
  Answer a = p.finish(300s);
  EXPECT_EQ(a.status, 0) << a.err;
  return nlohmann::json::parse(a.out, nullptr, false);
}

// The workbook's Summary notes above its table.
inline std::vector<std::string> summary_notes(const nlohmann::json& wb) {
  std::vector<std::string> out;
  for (const nlohmann::json& row : wb["tabs"]["Summary"]["rows"]) {
    if (!row[0].is_string() || row[0] == "Category") break;
    out.push_back(row[0].get<std::string>());
  }
  return out;
}

// Every door besides the terminal's summary names the failed source
// `name` on the crawl `run`: `zelto sites`, MCP's diagnose_crawl, the
// window's Overview, the PDF report and the All flags workbook.
inline void expect_failure_named(Engine& engine, const std::string& run, const std::string& name) {
  using nlohmann::json;
  const std::string sites = zelto_said(engine, {"sites"});
  EXPECT_TRUE(has(sites, "could not read ") && has(sites, name)) << sites;
  const json d = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}});
  bool diagnosed = false;
  for (const json& p : d.value("problems", json::array()))
    diagnosed = diagnosed || (p["kind"] == "source_failed" &&
                              p["what"].get<std::string>().starts_with(name + " failed: "));
  EXPECT_TRUE(diagnosed) << d.dump(1);
  EXPECT_EQ(d["verdict"], "problems") << d.dump(1);
  const json window = overview_of(engine, run);
  bool listed = false;
  for (const json& li : window.value("failed", json::array()))
    listed = listed || li.get<std::string>().starts_with(name + " failed: ");
  EXPECT_TRUE(listed) << window.value("studio", std::string());
  EXPECT_TRUE(has(pdf_text_of(engine, engine.runs() / run), name + " failed: ")) << name;
  bool noted = false;
  for (const std::string& n : summary_notes(workbook_of(engine, engine.runs() / run)))
    noted = noted || n.starts_with("Data source failed: " + name);
  EXPECT_TRUE(noted) << name;
}

}  // namespace zelto::testing
