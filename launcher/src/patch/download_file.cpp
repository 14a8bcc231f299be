/*
 * Downloads one manifest file into `.patch-tmp` and installs it. download_file names the temp file
 * from the digest and plan index, then loops. In each pass, fetch_to_temp resolves the address
 * against the manifest's, checks the source and streams the body into the temp file while
 * crediting progress. The context's installer then checks the digest and moves the file into
 * place. A held game executable ends the job as InUse, and any other installation failure gets one
 * fresh download before it is reported.
 */
#include "patch/download_file.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "api/http_texts.hpp"
#include "api/source.hpp"
#include "platform/file_io.hpp"

namespace tidewell {
namespace {

using patch_error::Download;
using patch_error::Install;
using patch_error::InUse;
using patch_error::Io;
using patch_error::RefusedSource;

constexpr auto downloading = ProgressPhase::Downloading;

bool is_success(long status) { return status >= 200 && status <= 299; }

// Whether a file name taken from outside names exactly one file inside its
// folder, on this platform and on Windows.
bool is_plain_file_name(std::string_view name) {
  // The needle is four characters long so that the NUL byte is searched too. Slash and backslash
  // are folder separators, and the colon is refused for Windows.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string install_failure_text(const InstallError& error) {
  if (const auto* mismatch = std::get_if<DigestMismatch>(&error))
    return "expected sha256 " + mismatch->expected + ", got " + mismatch->actual;
  return std::get<IoError>(error).text();
}

}  // namespace

std::optional<std::string> temp_file_name(std::string_view digest, std::size_t plan_index) {
  if (!is_plain_file_name(digest)) return std::nullopt;
  // The plan index keeps two entries with the same digest apart: digest d at indexes 3 and 7 gives
  // the temp files d.3 and d.7.
  return std::string(digest) + "." + std::to_string(plan_index);
}

bool held_by_another_process(const IoError& error) {
  // ETXTBSY is the error for writing an executable that is being run.
  return error.kind == IoError::Kind::permission_denied || error.code == ETXTBSY;
}

std::expected<void, PatchError> fetch_to_temp(const DownloadJob& job, const std::filesystem::path& temp,
                                              std::uint64_t& credited, const DownloadContext& context,
                                              const std::atomic<bool>& cancel) {
  const ManifestFile& file = job.planned.manifest_file;
  const auto address = url::resolve(context.manifest_address, file.url);
  if (!address) return std::unexpected(RefusedSource{file.path, UrlCheckError::NotAValidUrl});
  const auto checked = source::check(*address, context.dev_mode);
  if (!checked) return std::unexpected(RefusedSource{file.path, checked.error()});

  context.reporter.start_file(file.path, file.size, downloading);

  OwnedFd out;
  std::optional<IoError> write_failure;
  std::uint64_t received = 0;
  // A non-success status stops the transfer before any file is opened. Truncating the file and
  // resetting `received` makes each accepted head start the file from nothing.
  const http::OnHead on_head = [&](const http::Head& head) {
    if (!is_success(head.status)) return false;
    auto opened = open_file(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!opened) {
      write_failure = opened.error();
      return false;
    }
    out = std::move(*opened);
    received = 0;
    return true;
  };
  const http::OnData on_data = [&](std::string_view piece) {
    if (cancel.load()) return false;
    if (auto written = write_all(out.get(), piece); !written) {
      write_failure = written.error();
      return false;
    }
    received += piece.size();
    // Credit is capped by the manifest size across attempts. With size 100, a first attempt that
    // got 60 bytes credits 60, and a retry that sends all 100 bytes is credited only the remaining
    // 40.
    const std::uint64_t room = file.size - std::min(credited, file.size);
    const std::uint64_t credit = std::min<std::uint64_t>(piece.size(), room);
    credited += credit;
    context.reporter.add_download_bytes(file.path, received, credit, downloading);
    return true;
  };

  const auto streamed = context.client.stream(checked->text(), on_head, on_data, {}, &cancel);
  // A failed open or write stopped the stream from inside a callback, so it is reported first and
  // not as a download error.
  if (write_failure) return std::unexpected(Io{*write_failure});
  if (!streamed) return std::unexpected(Download{file.path, streamed.error().text()});
  if (!is_success(streamed->head.status))
    return std::unexpected(Download{file.path, server_answered(streamed->head.status)});
  // Only a cancelled job stops its own body early; its result is never used.
  if (streamed->stopped || cancel.load()) return std::unexpected(Download{file.path, "cancelled"});

  context.reporter.add_download_bytes(file.path, received, 0, downloading);
  // The file is closed before it is handed to the installer, and a failed close counts as an I/O
  // error.
  if (auto closed = out.close(); !closed) return std::unexpected(Io{closed.error()});
  return {};
}

DownloadResult download_file(const DownloadJob& job, const DownloadContext& context, const std::atomic<bool>& cancel) {
  const ManifestFile& file = job.planned.manifest_file;
  // A digest that would lead out of the download folder can never match a
  // computed one: turned away before any request.
  const auto name = temp_file_name(file.sha256, job.plan_index);
  if (!name)
    return std::unexpected(Install{file.path, "the expected sha256 " + file.sha256 + " is not a plain file name"});
  const std::filesystem::path temp = context.install_root / patch_tmp_folder / *name;

  // `credited` lives outside the loop so that a retry does not report the same bytes again.
  std::uint64_t credited = 0;
  for (int failed_installations = 0;;) {
    if (auto fetched = fetch_to_temp(job, temp, credited, context, cancel); !fetched)
      return std::unexpected(std::move(fetched.error()));
    // This is checked again after a complete fetch, so a cancelled job installs nothing.
    if (cancel.load()) return std::unexpected(Download{file.path, "cancelled"});

    const auto installed = context.install(temp, job.target_path, file.sha256, file.exec);
    if (installed) return file_stamp(file.path, file.sha256, job.target_path);

    const InstallError& error = installed.error();
    const auto* io = std::get_if<IoError>(&error);
    // The in-use refusal applies only to the resolved game executable. It ends the job at once,
    // without a retry.
    if (io != nullptr && context.game_executable && job.target_path == *context.game_executable &&
        held_by_another_process(*io))
      return std::unexpected(InUse{file.path, io->text()});
    // The first failure loops back for a new download into the same temp file, which on_head
    // truncates; the second failure ends the job.
    if (++failed_installations == 2) return std::unexpected(Install{file.path, install_failure_text(error)});
  }
}

}  // namespace tidewell
