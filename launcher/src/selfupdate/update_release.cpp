/*
 * Reads an update feed's JSON answer into an UpdateRelease and picks the package for this
 * launcher. The body is decoded into FeedRelease through the json::Record descriptions, then
 * checked. It needs one version field holding a semantic version, an RFC 3339 date if one is
 * given, and either a per-platform table or a single url and signature. Every package address must
 * parse. platform_entry then chooses among the platforms.
 */
#include "selfupdate/update_release.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/json_read.hpp"
#include "selfupdate/rfc3339.hpp"

namespace tidewell {
namespace {

struct FeedEntry {
  std::string url;
  std::string signature;
};

struct FeedRelease {
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // When this table is present, the top-level url and signature are ignored.
  std::optional<json::LastWinsMap<FeedEntry>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  std::optional<std::string> name;  // another spelling of "version"
};

}  // namespace
}  // namespace tidewell

template <>
struct tidewell::json::Record<tidewell::FeedEntry> {
  static constexpr std::string_view name = "struct PlatformEntry";
  static constexpr auto fields = std::tuple{
      required("url", &FeedEntry::url),
      required("signature", &FeedEntry::signature),
  };
};

template <>
struct tidewell::json::Record<tidewell::FeedRelease> {
  static constexpr std::string_view name = "struct RemoteRelease";
  static constexpr auto fields = std::tuple{
      optional("version", &FeedRelease::version),   optional("notes", &FeedRelease::notes),
      optional("pub_date", &FeedRelease::pub_date), optional("platforms", &FeedRelease::platforms),
      optional("url", &FeedRelease::url),           optional("signature", &FeedRelease::signature),
      optional("name", &FeedRelease::name),
  };
};

namespace tidewell {
namespace {

std::expected<UpdatePlatformEntry, std::string> package_entry(std::string_view url_text, std::string signature) {
  auto parsed = url::parse(url_text);
  if (!parsed) return std::unexpected("the package address is not an absolute URL: " + std::string(url_text));
  return UpdatePlatformEntry{std::move(*parsed), std::move(signature)};
}

}  // namespace

std::expected<UpdateRelease, std::string> read_update_release(std::string_view body) {
  auto feed = json::read<FeedRelease>(body);
  if (!feed) return std::unexpected(std::move(feed.error().message));

  // version and name are two spellings of one field, so giving both is an error, like a duplicated
  // key.
  if (feed->version && feed->name) return std::unexpected("duplicate field `version`");
  const std::optional<std::string>& version_text = feed->version ? feed->version : feed->name;
  if (!version_text) return std::unexpected("missing field `version`");
  std::string_view version = *version_text;
  // Every leading v is dropped: vv1.2.3 becomes 1.2.3. A text of only v letters becomes empty,
  // because find_first_not_of returns npos and min clamps it to the size; the empty text then
  // fails to parse.
  version.remove_prefix(std::min(version.find_first_not_of('v'), version.size()));
  auto parsed_version = parse_semantic_version(version);
  // The error quotes the text as given, v prefix included.
  if (!parsed_version) return std::unexpected("not a semantic version: " + *version_text);

  // The date is only validated; the release does not keep it.
  if (feed->pub_date && !is_rfc3339(*feed->pub_date))
    return std::unexpected("`pub_date` is not RFC 3339: " + *feed->pub_date);

  UpdateRelease release{std::move(*parsed_version), std::move(feed->notes), std::nullopt, std::nullopt};
  if (feed->platforms) {
    release.platforms.emplace();
    // The first entry with a bad address fails the whole release.
    for (auto& [key, entry] : *feed->platforms) {
      auto package = package_entry(entry.url, std::move(entry.signature));
      if (!package) return std::unexpected(std::move(package.error()));
      release.platforms->emplace(key, std::move(*package));
    }
  } else {
    // Without a platforms table both url and signature are required, and a missing url is reported
    // first.
    if (!feed->url) return std::unexpected("missing field `url`");
    if (!feed->signature) return std::unexpected("missing field `signature`");
    auto package = package_entry(*feed->url, std::move(*feed->signature));
    if (!package) return std::unexpected(std::move(package.error()));
    release.package = std::move(*package);
  }
  return release;
}

std::expected<UpdatePlatformEntry, std::string> platform_entry(const UpdateRelease& release) {
  // read_update_release always sets package when platforms is absent, so this dereference holds
  // for any release it produced.
  if (!release.platforms) return *release.package;
  const std::string general = "windows-x86_64";
  const std::string packaged = general + "-" + std::string(packaged_installer_kind);
  // The key that names the installer kind is preferred over the plain windows-x86_64 key. If
  // neither exists, the release offers nothing for this launcher.
  for (const std::string& key : {packaged, general}) {
    if (const auto found = release.platforms->find(key); found != release.platforms->end()) return found->second;
  }
  return std::unexpected("the release has no package for " + packaged + " or " + general);
}

}  // namespace tidewell
