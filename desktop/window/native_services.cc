// The native services of the bridge: message and file dialogs, opening
// with the system, and the pet window's drag.
#include <nlohmann/json.hpp>

#include "window/desktop.h"
#include "window/opener.h"

namespace zelto::app {
namespace {

using Json = nlohmann::json;

// A missing key and a value of another type both give the fallback, while a present empty string
// is kept: an "ok" of "" yields an empty label, not "OK".
std::string text_of(const Json& obj, const char* key, const std::string& fallback = "") {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : fallback;
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Allocated when a dialog is shown and deleted by its response handler, right after the reply. The
// button labels are kept because the label itself is the answer.
struct Pending {
  BridgeReply reply;
  std::string ok, cancel;
  bool multiple = false;
};

// Replies with the chosen button's label as a JSON string. Closing the dialog by other means
// counts as cancelling: with the cancel label "Keep" the page gets "Keep", and without one it gets
// null.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  Json answer = nullptr;
  if (response == GTK_RESPONSE_OK)
    answer = p->ok;
  else if (!p->cancel.empty())
    answer = p->cancel;
  p->reply(true, answer.dump());
  delete p;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_message(GtkWindow* parent, const Json& msg, BridgeReply reply) {
  Json options = msg.value("options", Json::object());
  // value() falls back only for an absent key, so an explicit null or a string under "options" is
  // replaced here before its fields are read.
  if (!options.is_object()) options = Json::object();
  auto* p = new Pending;
  p->reply = std::move(reply);
  Json buttons = options.value("buttons", Json::object());
  p->ok = buttons.is_object() ? text_of(buttons, "ok", "OK") : "OK";
  p->cancel = buttons.is_object() ? text_of(buttons, "cancel") : "";
  // The "%s" format keeps percent signs in the page's text literal.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(text_of(options, "kind")),
                             GTK_BUTTONS_NONE, "%s", text_of(msg, "text").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_of(options, "title", kTitle).c_str());
  if (!p->cancel.empty())
    gtk_dialog_add_button(GTK_DIALOG(dialog), p->cancel.c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), p->ok.c_str(), GTK_RESPONSE_OK);
  // A question whose answer deletes or discards ("Move the crawl of Jan 3,
  // 10:19 to the Trash?") opens on Cancel, as confirm() does, so Enter
  // keeps what it would lose; its button is marked as the destructive one.
  const auto flag = options.find("destructive");
  // The flag counts only as a boolean true and with a cancel button present; otherwise the default
  // response would name a button the dialog does not have.
  const bool destructive =
      flag != options.end() && flag->is_boolean() && flag->get<bool>() && !p->cancel.empty();
  if (destructive)
    gtk_style_context_add_class(gtk_widget_get_style_context(ok), "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  destructive ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), p);
  gtk_widget_show(dialog);
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and its strings belong to the caller: each name is copied into the JSON before it
    // is freed, and g_slist_free then releases only the links.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // With multiple the page gets an array even for one file, as in ["/a/x.csv"]; otherwise it
    // gets the bare string. Cancelling gives null in both cases.
    if (p->multiple)
      answer = paths;
    else if (!paths.empty())
      answer = paths[0];
  }
  p->reply(true, answer.dump());
  delete p;
  // A native chooser is not a widget, so it is released by dropping the reference its constructor
  // returned.
  g_object_unref(dialog);
}

void show_file_chooser(GtkWindow* parent, const Json& msg, bool save, BridgeReply reply) {
  Json options = msg.value("options", Json::object());
  if (!options.is_object()) options = Json::object();
  bool directory = options.value("directory", false);
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_of(options, "title", save ? "Save" : "Open");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action,
                                                             save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  auto* p = new Pending;
  p->reply = std::move(reply);
  // Saving names a single file, so multiple is ignored there and the answer is one string.
  p->multiple = !save && options.value("multiple", false);
  gtk_file_chooser_set_select_multiple(chooser, p->multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (auto filters = options.find("filters"); filters != options.end() && filters->is_array()) {
    for (const auto& f : *filters) {
      if (!f.is_object()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, text_of(f, "name", "Files").c_str());
      // Extensions are given without the dot: "csv" becomes the pattern "*.csv". Entries that are
      // not strings are skipped.
      for (const auto& ext : f.value("extensions", Json::array()))
        if (ext.is_string())
          gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  std::string suggested = text_of(options, "defaultPath");
  if (!suggested.empty()) {
    // This path hides the Pending p until the block ends; the signal below passes the Pending.
    // "/home/a/r.csv" opens in /home/a and, when saving, proposes r.csv, while a bare "r.csv" sets
    // only the name.
    std::filesystem::path p(suggested);
    if (p.has_parent_path() && p.is_absolute())
      gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    if (save) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), p);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Hands the move to the window manager from the pointer's current root position, as a drag with
// button 1. Without a pointer device nothing happens.
void start_drag(GtkWindow* window) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
}

// An empty optional means the target was opened, and a value is the error text for the page. The
// "null" is JSON text, as replies carry.
void answer_open(const std::optional<std::string>& failed, const BridgeReply& reply) {
  if (failed)
    reply(false, *failed);
  else
    reply(true, "null");
}

}  // namespace

namespace {

void on_confirm_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* answer = static_cast<std::function<void(bool)>*>(data);
  // The dialog is gone before the answer runs, and the heap-held function is freed last. Any
  // response but OK, closing the dialog included, answers false.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*answer)(response == GTK_RESPONSE_OK);
  delete answer;
}

}  // namespace

void Desktop::confirm(const std::string& question, const std::string& confirm_label,
                      std::function<void(bool)> answer) {
  // Nobody clicks during a self-test: its run says the answer up front.
  if (shell_->selftest()) {
    // Here the answer is called before confirm returns, while a real dialog answers later from the
    // main loop. Only the exact text "yes" agrees; unset means no.
    const char* said = g_getenv("ZELTO_SELFTEST_CONFIRM");
    answer(said && std::string(said) == "yes");
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(window_of("main"), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), confirm_label.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response),
                   new std::function<void(bool)>(std::move(answer)));
  gtk_widget_show(dialog);
}

// Dialog kinds return at once and reply from their response handlers; the others reply before
// returning. An unknown kind gets an error reply, so the page's call is not left waiting.
void Desktop::native_call(const std::string& label, const std::string& kind, const Json& msg,
                          BridgeReply reply) {
  GtkWindow* parent = window_of(label);
  if (kind == "message") return show_message(parent, msg, std::move(reply));
  if (kind == "open") return show_file_chooser(parent, msg, false, std::move(reply));
  if (kind == "save") return show_file_chooser(parent, msg, true, std::move(reply));
  if (kind == "open-url") return answer_open(open_url(text_of(msg, "target")), reply);
  if (kind == "open-path") return answer_open(open_path(text_of(msg, "target"), false), reply);
  if (kind == "reveal") return answer_open(open_path(text_of(msg, "target"), true), reply);
  if (kind == "drag") {
    if (parent) start_drag(parent);
    return reply(true, "null");
  }
  reply(false, "The desktop program has no service named " + kind + ".");
}

}  // namespace zelto::app
