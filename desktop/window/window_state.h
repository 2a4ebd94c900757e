// The window-state store: size, position and maximized state of the main
// window, kept in .window-state.json of the application's configuration
// folder and restored at the next start.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zelto::app {

class WindowStateStore {
 public:
  explicit WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {}
  static std::filesystem::path default_file(const std::string& identifier);

  bool exists() const;
  // Applies the saved state of `label`; false when there is none.
  bool restore(const std::string& label, GtkWindow* window) const;
  void save(const std::string& label, GtkWindow* window);

 private:
  std::filesystem::path file_;
};

}  // namespace zelto::app
