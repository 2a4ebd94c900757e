// The pet window: a small transparent window above all others that holds
// the pet in "desktop" placement. It is not tracked by the window-state
// store and closes without the quit flow's gate.
#include <cmath>
#include <limits>

#include "shell/window_math.h"
#include "window/desktop.h"

namespace zelto::app {
namespace {

constexpr int kPetWidth = 140, kPetHeight = 170;

GdkMonitor* monitor_of(GtkWindow* window) {
  if (!window) return nullptr;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return nullptr;
  return gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk);
}

void hold_size(GtkWindow* window, int width, int height) {
  GdkGeometry size{};
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &size,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void on_pet_destroy(GtkWidget* window, gpointer data) {
  static_cast<Desktop*>(data)->pet_destroyed(GTK_WINDOW(window));
}

gboolean on_pet_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Desktop*>(data)->pet_moved();
  static_cast<Desktop*>(data)->tell_pet_box();
  return FALSE;
}

}  // namespace

std::optional<std::string> Desktop::pet_window(bool on, std::optional<std::int32_t> x,
                                               std::optional<std::int32_t> y) {
  GtkWindow* pet = window_of("pet");
  if (!on) {
    if (pet) {
      views_.erase("pet");
      gtk_widget_destroy(GTK_WIDGET(pet));
    }
    return std::nullopt;
  }
  if (pet) {
    gtk_widget_show(GTK_WIDGET(pet));
    // A main page loaded again asks anew: it has to hear where the pet is.
    tell_pet_box(true);
    return std::nullopt;
  }
  return create_pet(x, y);
}

void Desktop::pet_destroyed(GtkWindow* window) {
  auto it = views_.find("pet");
  if (it != views_.end() && it->second.window == window) views_.erase(it);
  tell_pet_box();
}

void Desktop::tell_pet_box(bool again) {
  nlohmann::json box = nullptr;
  GtkWindow* pet = window_of("pet");
  GtkWindow* main = window_of("main");
  GdkWindow* p = pet ? gtk_widget_get_window(GTK_WIDGET(pet)) : nullptr;
  GdkWindow* m = main ? gtk_widget_get_window(GTK_WIDGET(main)) : nullptr;
  if (p && m && gtk_widget_get_visible(GTK_WIDGET(pet))) {
    // Both origins on the screen in logical pixels, the page's own: the
    // main window's view fills it, so its inside starts at the page's 0, 0.
    int px = 0, py = 0, mx = 0, my = 0;
    gdk_window_get_origin(p, &px, &py);
    gdk_window_get_origin(m, &mx, &my);
    box = {{"x", px - mx},
           {"y", py - my},
           {"w", gdk_window_get_width(p)},
           {"h", gdk_window_get_height(p)}};
  }
  std::string text = box.dump();
  if (text == pet_box_ && !again) return;
  pet_box_ = text;
  pump_->emit_to("main", "zelto-pet-box", text);
}

std::optional<std::string> Desktop::create_pet(std::optional<std::int32_t> x,
                                               std::optional<std::int32_t> y) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window) return std::string("The pet window could not be created.");
  gtk_window_set_title(window, "Zelto Pet");
  gtk_window_set_default_size(window, kPetWidth, kPetHeight);
  // Held at one size by equal minimum and maximum hints, so the user cannot
  // resize it but pet_fit can: GTK never shrinks a window made
  // not-resizable.
  hold_size(window, kPetWidth, kPetHeight);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  WebKitWebView* web = make_view("pet", "pet.html", true);
  // Not resizable: the window takes the size its view asks for.
  gtk_widget_set_size_request(GTK_WIDGET(web), kPetWidth, kPetHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
  gtk_widget_show(GTK_WIDGET(web));
  gtk_widget_realize(GTK_WIDGET(window));
  views_["pet"] = {window, web};
  g_signal_connect(window, "destroy", G_CALLBACK(on_pet_destroy), this);

  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) monitor = monitor_of(window_of("main"));
  if (monitor) {
    // Positions are physical pixels; GTK places in logical ones.
    double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    shell::Point p = shell::pet_position(
        {area.x * scale, area.y * scale, area.width * scale, area.height * scale}, scale, x, y);
    gtk_window_move(window, int(p.x / scale), int(p.y / scale));
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_pet_configure), this);
  gtk_widget_show(GTK_WIDGET(window));
  return std::nullopt;
}

void Desktop::pet_fit(double w, double h) {
  GtkWindow* pet = window_of("pet");
  if (!pet) return;
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(pet));
  int x, y, width, height;
  gtk_window_get_position(pet, &x, &y);
  gtk_window_get_size(pet, &width, &height);
  std::optional<shell::Rect> work;
  if (GdkMonitor* monitor = monitor_of(pet)) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    work = shell::Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
  }
  shell::Fit fit = shell::pet_fit_geometry({x * scale, y * scale, width * scale, height * scale},
                                           scale, w, h, work);
  GtkWidget* web = GTK_WIDGET(views_["pet"].web);
  const int width_now = std::max(int(fit.width / scale), 1);
  const int height_now = std::max(int(fit.height / scale), 1);
  gtk_widget_set_size_request(web, width_now, height_now);
  hold_size(pet, width_now, height_now);
  gtk_window_resize(pet, width_now, height_now);
  gtk_window_move(pet, int(fit.position.x / scale), int(fit.position.y / scale));
}

}  // namespace zelto::app
