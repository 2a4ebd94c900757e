// The pet window: a small transparent window above all others that holds
// the pet in "desktop" placement. It is not tracked by the window-state
// store and closes without the quit flow's gate.
#include <cmath>
#include <limits>

#include "app/desktop.h"

namespace zelto::app {
namespace {

// Creates, shows, closes and resizes the one window kept under "pet" in views_.
// Desktop::pet_window is the way in: it shows or destroys an existing window, or hands over to
// create_pet, which builds, registers and places a new one. The GTK callbacks carry the Desktop as
// their data pointer and pass destroy and configure events back to it. GTK positions are logical
// pixels while placement is reckoned in physical ones, so both create_pet and pet_fit multiply by
// the scale, compute in double, then divide again.
constexpr int kPetWidth = 140, kPetHeight = 170, kPetMargin = 16;

// Limits first, because converting a double outside the int range is undefined. In range, the
// fraction is cut toward zero: 10.9 gives 10 and -10.9 gives -10.
int clamp32(double v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

GdkMonitor* monitor_of(GtkWindow* window) {
  if (!window) return nullptr;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A widget has no GdkWindow until it is realized, so a window that was never realized has no
  // monitor here.
  if (!gdk) return nullptr;
  return gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk);
}

void on_pet_destroy(GtkWidget* window, gpointer data) {
  static_cast<Desktop*>(data)->pet_destroyed(GTK_WINDOW(window));
}

gboolean on_pet_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Desktop*>(data)->pet_moved();
  // FALSE lets the event go on to GTK's own handling of the window's new size and position.
  return FALSE;
}

}  // namespace

std::optional<std::string> Desktop::pet_window(bool on, std::optional<std::int32_t> x,
                                               std::optional<std::int32_t> y) {
  GtkWindow* pet = window_of("pet");
  if (!on) {
    if (pet) {
      // The entry goes first, so the destroy handler that runs inside gtk_widget_destroy finds
      // nothing left to erase.
      views_.erase("pet");
      gtk_widget_destroy(GTK_WIDGET(pet));
    }
    return std::nullopt;
  }
  // An existing pet is only shown again where it stands; x and y count just for a new window.
  if (pet) {
    gtk_widget_show(GTK_WIDGET(pet));
    return std::nullopt;
  }
  return create_pet(x, y);
}

void Desktop::pet_destroyed(GtkWindow* window) {
  auto it = views_.find("pet");
  // The window is compared too, so the end of an old pet cannot erase the entry of a newer one.
  if (it != views_.end() && it->second.window == window) views_.erase(it);
}

std::optional<std::string> Desktop::create_pet(std::optional<std::int32_t> x,
                                               std::optional<std::int32_t> y) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window) return std::string("The pet window could not be created.");
  gtk_window_set_title(window, "Zelto Pet");
  gtk_window_set_default_size(window, kPetWidth, kPetHeight);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  // With the next line, keeps the pet from taking keyboard focus from the window in use.
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  // The visual must be set before the window is realized, since its GdkWindow is created with it.
  // Without an RGBA visual the default one stays.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  WebKitWebView* web = make_view("pet", "pet.html", true);
  // Not resizable: the window takes the size its view asks for.
  gtk_widget_set_size_request(GTK_WIDGET(web), kPetWidth, kPetHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
  gtk_widget_show(GTK_WIDGET(web));
  // Realized before it is shown, so that monitor_of below has a GdkWindow to ask about.
  gtk_widget_realize(GTK_WIDGET(window));
  views_["pet"] = {window, web};
  g_signal_connect(window, "destroy", G_CALLBACK(on_pet_destroy), this);

  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) monitor = monitor_of(window_of("main"));
  if (monitor) {
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // Positions are physical pixels; GTK places in logical ones.
    double px =
        x ? *x
          : clamp32(double(area.x) * scale + double(area.width) * scale -
                    std::trunc(kPetWidth * double(scale)) - std::trunc(kPetMargin * double(scale)));
    double py = y ? *y
                  : clamp32(double(area.y) * scale + double(area.height) * scale -
                            std::trunc(kPetHeight * double(scale)) -
                            std::trunc(kPetMargin * double(scale)));
    gtk_window_move(window, clamp32(px / scale), clamp32(py / scale));
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_pet_configure), this);
  gtk_widget_show(GTK_WIDGET(window));
  return std::nullopt;
}

// Resizes the pet with its bottom right corner held in place. At scale 1, a 140 by 170 pet at
// (1764, 894) fitted to 200 by 220 moves to (1704, 844), so its corner stays at (1904, 1064).
void Desktop::pet_fit(double w, double h) {
  GtkWindow* pet = window_of("pet");
  if (!pet) return;
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(pet));
  int old_x, old_y, old_w, old_h;
  gtk_window_get_position(pet, &old_x, &old_y);
  gtk_window_get_size(pet, &old_w, &old_h);
  // In physical pixels, rounded half away from zero.
  int wn = clamp32(std::round(w * scale)), hn = clamp32(std::round(h * scale));
  double nx = double(old_x) * scale + double(old_w) * scale - wn;
  double ny = double(old_y) * scale + double(old_h) * scale - hn;
  if (GdkMonitor* monitor = monitor_of(pet)) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // A pet that grows past the left or top of the work area is held at that edge, and its bottom
    // right corner shifts instead.
    nx = std::max(nx, double(area.x) * scale);
    ny = std::max(ny, double(area.y) * scale);
  }
  GtkWidget* web = GTK_WIDGET(views_["pet"].web);
  // The division drops fractions, so the outer limit matters: a width of 1 at scale 2 would give 0
  // and is raised to 1.
  gtk_widget_set_size_request(web, std::max(std::max(wn, 1) / scale, 1),
                              std::max(std::max(hn, 1) / scale, 1));
  // The size request just set decides the real size; asking for 1 by 1 leaves no larger size in
  // the way when the pet shrinks.
  gtk_window_resize(pet, 1, 1);
  gtk_window_move(pet, clamp32(nx / scale), clamp32(ny / scale));
}

}  // namespace zelto::app
