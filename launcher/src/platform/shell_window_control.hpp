#pragma once
// The shell's own operations on its window: minimise, close and a drag
// that follows the pointer. A drag needs the real press that began it, so
// the primary-button press on the view is recorded while it is held.

#include <optional>
#include <string_view>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace tidewell::shell {

class WindowControl {
 public:
  // Watches presses on `view`, a child of `window`; both live until the
  // window is destroyed, after which detach() must be called.
  void attach(GtkWindow* window, GtkWidget* view);
  void detach();

  // "minimize", "close" or "startDragging"; false for any other name. A
  // drag with no primary button held does nothing.
  bool run(std::string_view operation);

 private:
  struct Press {
    unsigned button = 0;
    int root_x = 0;
    int root_y = 0;
    unsigned time = 0;
  };

  static int on_press(GtkWidget* view, void* event, void* self);
  static int on_release(GtkWidget* view, void* event, void* self);

  GtkWindow* window_ = nullptr;
  std::optional<Press> press_;
};

}  // namespace tidewell::shell
