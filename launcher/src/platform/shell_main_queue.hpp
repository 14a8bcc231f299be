#pragma once
// Work handed to the window's main thread from any thread. Items run on the
// main loop one by one, in the order they were posted; posting never blocks
// on the loop.

#include <functional>

namespace tidewell::shell {

void post_to_main(std::function<void()> work);

}  // namespace tidewell::shell
