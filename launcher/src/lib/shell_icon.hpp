#pragma once
// The program's window icon, launcher/icons/icon.png (256 x 256), built in.

#include <span>

namespace tidewell {

std::span<const unsigned char> window_icon_png();

}  // namespace tidewell
