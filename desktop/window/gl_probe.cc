/*
 * Asks GDK for a GL context once per process, reads which renderer answers, and sets WebKit views
 * to paint with or without GL accordingly. The renderer and three environment variables go to
 * choose_painting, which makes the choice; notes about it go to stderr. The result is kept for
 * later views, so changing the environment after the first one has no effect.
 */
#include "window/gl_probe.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <optional>
#include <string>

#include "window/gl_rule.h"

namespace zelto::app {
namespace {

// The renderer of a GL context made on a window of the display that is
// never shown, or empty when GDK cannot make one (GDK_GL=disable, a
// display without GL).
std::string display_gl_renderer() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
  // Realizing creates the GdkWindow that the context needs, without showing anything on screen.
  gtk_widget_realize(probe);
  std::string renderer;
  GError* error = nullptr;
  GdkWindow* gdk = gtk_widget_get_window(probe);
  GdkGLContext* gl = gdk ? gdk_window_create_gl_context(gdk, &error) : nullptr;
  if (gl && gdk_gl_context_realize(gl, &error)) {
    gdk_gl_context_make_current(gl);
    // Copied while the context is still current. A null leaves the renderer empty, which counts as
    // no GL unless an environment variable decides first.
    if (const auto* said = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = said;
    gdk_gl_context_clear_current();
  }
  if (error) g_error_free(error);
  if (gl) g_object_unref(gl);
  gtk_widget_destroy(probe);
  return renderer;
}

std::string_view env(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

Painting decide() {
  const std::string renderer = display_gl_renderer();
  const PaintChoice choice = choose_painting(
      {env("ZELTO_GL"), env("LIBGL_ALWAYS_SOFTWARE"), env("GALLIUM_DRIVER"), renderer});
  if (choice.bad_override) {
    std::fprintf(stderr,
                 "ZELTO_GL is \"%s\", not \"software\" or \"hardware\": the window decides from "
                 "the display's GL.\n",
                 g_getenv("ZELTO_GL"));
  }
  if (choice.painting == Painting::WithoutGl) {
    std::fprintf(stderr,
                 "The page is painted without GL: %s. ZELTO_GL=hardware paints it with GL.\n",
                 choice.why.c_str());
  }
  return choice.painting;
}

}  // namespace

void set_painting(WebKitSettings* settings) {
  static const Painting painting = decide();
  // WithGl leaves the settings untouched, so WebKit's own policy stands.
  if (painting == Painting::WithoutGl)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace zelto::app
