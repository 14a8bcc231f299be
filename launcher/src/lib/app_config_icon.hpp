#pragma once
// The window's default icon: a 256 x 256 picture in RGBA, built into the
// program as its PNG file (launcher/icons/icon.png). The shell decodes it
// when it creates the window.

#include <string_view>

namespace tidewell {

extern const std::string_view window_icon_png;

}  // namespace tidewell
