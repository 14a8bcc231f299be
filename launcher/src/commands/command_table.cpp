/*
 * Dispatches the page's named commands to their bodies. CommandTable::invoke looks the name up in
 * a fixed table and then either runs the body at once on the calling thread or hands a copy of the
 * argument text and the shared Reply to a spawned task. Each body reads its keys with
 * CommandArgs::get and rejects on the first bad key. It then calls the code that does the work and
 * ends through answer, which resolves with the result as JSON text or rejects with the error as
 * JSON. Every JSON text written here replaces invalid UTF-8 rather than failing.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/realm_selection.hpp"
#include "api/site_pages.hpp"
#include "api/site_reads.hpp"
#include "api/site_records.hpp"
#include "commands/bootstrap.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "config_ini/settings_commands.hpp"
#include "game/play.hpp"
#include "lib/app_config_updater.hpp"
#include "patch/apply_update.hpp"
#include "patch/check_update.hpp"
#include "selfupdate/apply_launcher_update.hpp"
#include "selfupdate/check_launcher_update.hpp"

namespace tidewell {
namespace {

using Json = nlohmann::ordered_json;

// What a command's body is given for one call.
struct Call {
  // Members are references only, so a Call must not outlive the body call that receives it.
  Launcher& launcher;
  AppHandle& app;
  // Points at the table's own name, so rejection texts name the command the same way for caller
  // and task bodies.
  std::string_view command;
  const CommandArgs& args;
  Reply& reply;
};

// Text from outside (paths, site texts) may hold bytes that are not UTF-8;
// they are written as U+FFFD instead of failing the answer.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A plain failure text is sent as a JSON string: the text unknown destination x becomes "unknown
// destination x", quotes included.
std::string rejection_json(const std::string& text) { return json_text(Json(text)); }
// Structured errors are sent as an object, so depending on the command the page gets either a
// string or an object on rejection.
std::string rejection_json(const CommandError& error) { return json_text(command_error_to_json(error)); }

Json result_json(const std::vector<NewsItem>& items) { return to_json(items); }
Json result_json(const std::vector<Realm>& realms) { return to_json(realms); }
Json result_json(const std::vector<PatchNote>& notes) { return to_json(notes); }
Json result_json(const UpdatePlan& plan) { return update_plan_to_json(plan); }
Json result_json(const GameSettings& settings) { return game_settings_to_json(settings); }
Json result_json(const BootstrapInfo& info) { return bootstrap_info_to_json(info); }
// No offered update resolves as JSON null.
Json result_json(const std::optional<LauncherUpdateInfo>& info) { return info ? to_json(*info) : Json(nullptr); }

// Picks the rejection overload by E (a text or a CommandError) and the result overload by T; a
// void success resolves as the text null. A T with no result_json overload fails to compile.
template <class T, class E>
void answer(Reply& reply, const std::expected<T, E>& result) {
  // reject returns void, so this both answers and leaves the function.
  if (!result) return reply.reject(rejection_json(result.error()));
  if constexpr (std::is_void_v<T>) {
    reply.resolve("null");
  } else {
    reply.resolve(json_text(result_json(*result)));
  }
}

// --- the bodies, each with the arguments its command takes

void play_command(const Call& call) { answer(call.reply, play(call.app, call.launcher)); }

// Resolved directly, without answer, because bootstrap has no failure case.
void bootstrap_command(const Call& call) {
  call.reply.resolve(json_text(result_json(bootstrap(call.launcher.install_root, call.launcher.site_config))));
}

void fetch_news_command(const Call& call) {
  // A negative limit, a value that is not a number, or a missing key rejects here before any
  // request; 0 and large values are clamped later by news_count.
  const auto limit = call.args.get<std::uint32_t>(call.command, "limit");
  if (!limit) return call.reply.reject(rejection_json(limit.error()));
  answer(call.reply, fetch_news(call.launcher.api_client, call.launcher.site_config, *limit));
}

void fetch_realms_command(const Call& call) {
  answer(call.reply, fetch_realms(call.launcher.api_client, call.launcher.site_config));
}

void fetch_patch_notes_command(const Call& call) {
  // As with fetch_news, bad input rejects here, and in-range values are clamped later by
  // patch_note_count: 0 becomes 1, and anything above 10 becomes 10.
  const auto limit = call.args.get<std::uint32_t>(call.command, "limit");
  if (!limit) return call.reply.reject(rejection_json(limit.error()));
  answer(call.reply, fetch_patch_notes(call.launcher.api_client, call.launcher.site_config, *limit));
}

void check_update_command(const Call& call) { answer(call.reply, check_update(call.launcher)); }

void apply_update_command(const Call& call) { answer(call.reply, apply_update(call.app, call.launcher)); }

void select_realm_command(const Call& call) {
  const auto id = call.args.get<std::int64_t>(call.command, "id");
  if (!id) return call.reply.reject(rejection_json(id.error()));
  const Launcher& launcher = call.launcher;
  // The id is checked only against a freshly fetched realm list, never against an earlier
  // fetch_realms answer.
  answer(call.reply, select_realm(launcher.api_client, launcher.site_config, launcher.install_root, *id));
}

void open_article_command(const Call& call) {
  const auto slug = call.args.get<std::string>(call.command, "slug");
  if (!slug) return call.reply.reject(rejection_json(slug.error()));
  answer(call.reply, open_article(call.app.opener(), call.launcher.site_config, *slug));
}

void open_external_command(const Call& call) {
  const auto target = call.args.get<std::string>(call.command, "target");
  if (!target) return call.reply.reject(rejection_json(target.error()));
  answer(call.reply, open_external(call.app.opener(), call.launcher.site_config, *target));
}

void open_patch_notes_command(const Call& call) {
  const auto version = call.args.get<std::string>(call.command, "version");
  if (!version) return call.reply.reject(rejection_json(version.error()));
  answer(call.reply, open_patch_notes(call.app.opener(), call.launcher.site_config, *version));
}

void read_settings_command(const Call& call) { answer(call.reply, read_settings(call.launcher.install_root)); }

void write_settings_command(const Call& call) {
  // The whole settings object is read strictly as GameSettings, and any bad field rejects the call
  // before write_settings runs.
  const auto settings = call.args.get<GameSettings>(call.command, "settings");
  if (!settings) return call.reply.reject(rejection_json(settings.error()));
  answer(call.reply, write_settings(call.launcher.install_root, *settings));
}

void check_launcher_update_command(const Call& call) {
  // Resolves even when nothing is offered, as null, because the result is an optional with no
  // error case.
  const auto offered = check_launcher_update(call.app, call.launcher, built_in_updater_settings());
  call.reply.resolve(json_text(result_json(offered)));
}

// On success the process ends while the installer runs: no answer.
void apply_launcher_update_command(const Call& call) {
  answer(call.reply, apply_launcher_update(call.app, call.launcher, built_in_updater_settings()));
}

// --- the table

// Where a body runs: on the thread that delivers the page's calls (the main
// thread), answering before `invoke` returns, or as a task of its own.
enum class Runs { on_caller, as_task };

// A string_view onto a literal and a plain function pointer keep the table constexpr.
struct Command {
  std::string_view name;
  Runs runs;
  void (*body)(const Call&);
};

// Names are all different and are matched exactly. The four bodies that read through api_client
// (fetch_news, fetch_realms, fetch_patch_notes, select_realm) all run as tasks.
constexpr std::array commands{
    Command{"play", Runs::on_caller, play_command},
    Command{"bootstrap", Runs::on_caller, bootstrap_command},
    Command{"fetch_news", Runs::as_task, fetch_news_command},
    Command{"fetch_realms", Runs::as_task, fetch_realms_command},
    Command{"check_update", Runs::as_task, check_update_command},
    Command{"apply_update", Runs::as_task, apply_update_command},
    Command{"select_realm", Runs::as_task, select_realm_command},
    Command{"open_article", Runs::on_caller, open_article_command},
    Command{"read_settings", Runs::on_caller, read_settings_command},
    Command{"open_external", Runs::on_caller, open_external_command},
    Command{"write_settings", Runs::on_caller, write_settings_command},
    Command{"open_patch_notes", Runs::on_caller, open_patch_notes_command},
    Command{"fetch_patch_notes", Runs::as_task, fetch_patch_notes_command},
    Command{"check_launcher_update", Runs::as_task, check_launcher_update_command},
    Command{"apply_launcher_update", Runs::as_task, apply_launcher_update_command},
};

// Byte for byte: no case folding, no trimming, no prefixes.
const Command* find_command(std::string_view name) {
  // Linear search over the fifteen entries, projecting on name.
  const auto found = std::ranges::find(commands, name, &Command::name);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace

bool CommandTable::invoke(std::string_view command, std::string_view args_json, std::shared_ptr<Reply> reply) {
  const Command* found = find_command(command);
  // An unknown name returns false and leaves the reply unanswered here; a known name returns true,
  // and its body gives the answer.
  if (found == nullptr) return false;

  if (found->runs == Runs::on_caller) {
    // Text that is not a JSON object gives an empty CommandArgs, so every key the body asks for is
    // then reported missing.
    const auto args = CommandArgs::parse(args_json);
    // invoke's reply parameter holds the shared_ptr for the whole body call, so *reply stays alive
    // while the body answers.
    found->body(Call{launcher_, app_, found->name, args, *reply});
    return true;
  }
  // The task owns the whole call; nobody waits for it or keeps a handle.
  runtime_.spawn(
      [&launcher = launcher_, &app = app_, found, args_json = std::string(args_json), reply = std::move(reply)] {
        // Parsing happens on the task, so invoke's own work for a task command is only the lookup
        // and the copy.
        const auto args = CommandArgs::parse(args_json);
        found->body(Call{launcher, app, found->name, args, *reply});
      });
  // true means accepted, not answered: the task may still be running.
  return true;
}

}  // namespace tidewell
