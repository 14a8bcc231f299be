/*
 * Carries out the window operations the page may ask for by name on a GTK window. attach()
 * connects handlers on the view that keep the latest primary-button press in press_, and run()
 * uses that press to start a move-drag. detach() clears both the window and the press; after it,
 * run() still answers true for known names but acts on nothing.
 */
#include "platform/shell_window_control.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace tidewell::shell {

void WindowControl::attach(GtkWindow* window, GtkWidget* view) {
  window_ = window;
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), this);
}

void WindowControl::detach() {
  window_ = nullptr;
  press_.reset();
}

bool WindowControl::run(std::string_view operation) {
  if (operation == "minimize") {
    if (window_ != nullptr) gtk_window_iconify(window_);
  } else if (operation == "close") {
    if (window_ != nullptr) gtk_window_close(window_);
  } else if (operation == "startDragging") {
    if (window_ != nullptr && press_) {
      // std::exchange takes the press and empties press_ in one step, so each recorded press
      // starts at most one drag.
      const Press press = *std::exchange(press_, std::nullopt);
      gtk_window_begin_move_drag(window_, static_cast<gint>(press.button), press.root_x, press.root_y, press.time);
    }
  } else {
    return false;
  }
  return true;
}

int WindowControl::on_press(GtkWidget*, void* event, void* self) {
  const auto& button = *static_cast<GdkEventButton*>(event);
  // Only a single primary-button press is kept; double-click events and other buttons leave press_
  // as it was.
  if (button.type == GDK_BUTTON_PRESS && button.button == GDK_BUTTON_PRIMARY) {
    static_cast<WindowControl*>(self)->press_ =
        Press{button.button, static_cast<int>(button.x_root), static_cast<int>(button.y_root), button.time};
  }
  return FALSE;  // the page still gets the press
}

int WindowControl::on_release(GtkWidget*, void* event, void* self) {
  // Releasing the primary button clears the press, so a startDragging that comes after the release
  // does nothing.
  if (static_cast<GdkEventButton*>(event)->button == GDK_BUTTON_PRIMARY)
    static_cast<WindowControl*>(self)->press_.reset();
  return FALSE;
}

}  // namespace tidewell::shell
