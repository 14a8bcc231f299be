#pragma once
// Opening an address in the system's default handler for its scheme (for
// http and https, the player's browser).

#include <expected>
#include <string>
#include <string_view>

namespace tidewell {

class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // Hands the address to the system; the failure is the system's error text
  // ("{description} (os error {code})").
  virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

// The system's opener: `xdg-open` started with the address as its one
// argument (never through a shell), its standard streams on /dev/null. The
// call does not wait for the browser; the child is reaped in the background.
class SystemBrowserOpener final : public BrowserOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override;
};

}  // namespace tidewell
