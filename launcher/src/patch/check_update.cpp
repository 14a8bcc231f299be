#include "patch/check_update.hpp"

#include <mutex>

#include "api/http_texts.hpp"
#include "api/site_urls.hpp"
#include "patch/checked_update.hpp"

namespace tidewell {

std::expected<UpdatePlan, CommandError> check_update(Launcher& launcher) {
  auto address = manifest_api_url(launcher.site_config, game_channel);
  if (!address) return std::unexpected(CommandError::error(std::string(message(address.error()))));

  const auto response = launcher.download_client.get(address->text());
  if (!response) {
    const http::Failure& failure = response.error();
    // A 2xx answer whose body could not be read whole.
    if (failure.kind == http::Failure::Kind::body) return std::unexpected(CommandError::error(unreadable_response()));
    return std::unexpected(CommandError::error(api_error_message(failure)));
  }
  if (response->head.status < 200 || response->head.status > 299)
    return std::unexpected(CommandError::error(server_answered(response->head.status)));

  auto manifest = manifest_from_json(response->body);
  if (!manifest) return std::unexpected(CommandError::error(unreadable_response()));

  auto filtered = manifest_for_platform(std::move(*manifest), platform_key);
  if (!filtered) return std::unexpected(manifest_error_to_command_error("not_published", filtered.error()));

  const UpdatePlan plan = summarize_update_plan(*filtered, launcher.install_root);

  CheckedUpdate checked{std::move(*filtered), std::move(*address)};
  {
    const std::lock_guard lock(launcher.checked_update.mutex);
    launcher.checked_update.value = std::move(checked);
  }
  return plan;
}

}  // namespace tidewell
