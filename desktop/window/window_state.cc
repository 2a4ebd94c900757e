/*
 * Keeps window geometry in one JSON file, an object with a member for each window label. Both
 * restore and save read the file anew through load, so no state is cached between calls and saving
 * one label keeps the others.
 */
#include "window/window_state.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zelto::app {
namespace {

nlohmann::json load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed text gives a discarded value, which is no object and so counts
  // as an empty store.
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  return doc.is_object() ? doc : nlohmann::json::object();
}

}  // namespace

std::filesystem::path WindowStateStore::default_file(const std::string& identifier) {
  return std::filesystem::path(g_get_user_config_dir()) / identifier / ".window-state.json";
}

bool WindowStateStore::exists() const {
  std::error_code ec;
  return std::filesystem::exists(file_, ec);
}

bool WindowStateStore::restore(const std::string& label, GtkWindow* window) const {
  auto doc = load(file_);
  auto it = doc.find(label);
  if (it == doc.end() || !it->is_object()) return false;
  const auto& s = *it;
  int w = s.value("width", 0), h = s.value("height", 0);
  if (w > 0 && h > 0) gtk_window_resize(window, w, h);
  if (s.contains("x") && s.contains("y")) gtk_window_move(window, s.value("x", 0), s.value("y", 0));
  if (s.value("maximized", false)) gtk_window_maximize(window);
  return true;
}

void WindowStateStore::save(const std::string& label, GtkWindow* window) {
  auto doc = load(file_);
  nlohmann::json s =
      doc.contains(label) && doc[label].is_object() ? doc[label] : nlohmann::json::object();
  bool maximized = gtk_window_is_maximized(window);
  s["maximized"] = maximized;
  // A maximized window keeps the geometry saved before: after 1200x800, a save while maximized
  // changes only the flag.
  if (!maximized) {
    int x, y, w, h;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &w, &h);
    s["x"] = x;
    s["y"] = y;
    s["width"] = w;
    s["height"] = h;
  }
  doc[label] = s;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Written beside the target and renamed over it, so a failed write leaves the old file in place.
  // The inner block closes the stream, and so flushes it, before the rename.
  auto temp = file_;
  temp += ".tmp";
  {
    std::ofstream out(temp);
    out << doc.dump(1);
    if (!out) return;
  }
  std::filesystem::rename(temp, file_, ec);
}

}  // namespace zelto::app
