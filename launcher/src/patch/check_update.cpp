/*
 * Builds the manifest address for the game channel, fetches the body, parses it, narrows it to
 * this platform and summarizes the plan against the install folder. Every failure returns before
 * anything is stored, so an earlier check stays.
 */
#include "patch/check_update.hpp"

#include <mutex>

#include "api/http_texts.hpp"
#include "api/site_fetch.hpp"
#include "api/site_urls.hpp"
#include "patch/checked_update.hpp"

namespace tidewell {

std::expected<UpdatePlan, CommandError> check_update(Launcher& launcher) {
  auto address = manifest_api_url(launcher.site_config, game_channel);
  if (!address) return std::unexpected(CommandError::error(std::string(message(address.error()))));

  const auto body = fetch_body(launcher.download_client, *address);
  if (!body) return std::unexpected(CommandError::error(body.error()));

  auto manifest = manifest_from_json(*body);
  if (!manifest) return std::unexpected(CommandError::error(unreadable_response()));

  auto filtered = manifest_for_platform(std::move(*manifest), platform_key);
  if (!filtered) return std::unexpected(manifest_error_to_command_error("not_published", filtered.error()));

  const UpdatePlan plan = summarize_update_plan(*filtered, launcher.install_root);

  // The manifest is stored last, under the checked-update mutex, because apply_update reads the
  // same slot from its worker thread.
  CheckedUpdate checked{std::move(*filtered), std::move(*address)};
  {
    const std::lock_guard lock(launcher.checked_update.mutex);
    launcher.checked_update.value = std::move(checked);
  }
  return plan;
}

}  // namespace tidewell
