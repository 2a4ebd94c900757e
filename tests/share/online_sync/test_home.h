// The one data and runs folder of this test program: the module fixes its
// folders once per process, as the engine does, so every test shares them
// (each test empties them first).
#pragma once

#include <cstdlib>
#include <filesystem>

#include "scratch_folder.h"

inline const std::filesystem::path& home() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = zelto::testkit::scratch_folder("online", "home");
    setenv("ZELTO_DATA", (d / "data").c_str(), 1);
    setenv("ZELTO_RUNS", (d / "runs").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_GOOGLE_CLIENT", (d / "no-client.json").c_str(), 1);
    return d;
  }();
  return dir;
}
