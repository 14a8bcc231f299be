/*
 * Tests DownloadStream, which runs a list of download jobs with at most N in flight against a
 * local fake site and hands back one result per job through download_stream_poll until that
 * returns nothing. The fixture builds each DownloadContext from one shared HTTP client, a progress
 * reporter whose clock moves one second per reading, and a temporary install folder holding a
 * .patch-tmp subfolder. add_job and serve fill the jobs vector that each test gives to a new
 * stream. The tests cover the in-flight limit and result order, address resolution and refused
 * sources, server and body failures, digest retries, progress crediting, install errors on the
 * game executable, temp-file naming, error propagation and cancellation when the stream is
 * destroyed.
 */
#include "patch/download_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "patch/update_fixtures.hpp"
#include "platform/root_certificates.hpp"
#include "platform/text.hpp"
#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Manifest address that file URLs resolve against, so a relative "files/x" becomes
// "/api/launcher/files/x" on the fake site.
constexpr const char* manifest_path = "/api/launcher/manifest?channel=qvclient";

// Requests that wait for one another: each arrival waits until `size` have
// arrived, and tells whether they did before a generous time-out.
class Rendezvous {
 public:
  explicit Rendezvous(int size) : size_(size) {}
  // Counts this arrival and wakes the waiters before waiting itself, so the last arrival releases
  // everyone. The predicate form ignores spurious wake-ups, and the result is false only when 10
  // seconds pass with fewer than size_ arrivals.
  bool arrive() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(lock, 10s, [this] { return arrived_ >= size_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  const int size_;
};

class DownloadStreamTest : public ::testing::Test {
 protected:
  test::FakeSite site;
  test::TempDir install;
  test::ProgressSink sink;
  // Read and incremented by the reporter's clock, so the first reading is second 0, the next
  // second 1, and so on.
  std::atomic<int> ticks{0};
  // Every reading of the clock is a second later: no event is held back.
  ProgressReporter reporter{sink, 1u << 30,
                            [this] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(ticks++); }};
  // Download settings built with the embedded root certificates; every context from this fixture
  // shares this one client.
  http::Client client = *http::Client::build(http::download_client_settings(platform::embedded_roots_pem()));
  std::vector<DownloadJob> jobs;

  // The stream writes temporary files into .patch-tmp, and several tests check that this folder is
  // empty afterwards, so it must exist before any test runs.
  void SetUp() override { fs::create_directories(tmp()); }

  fs::path tmp() const { return install.path() / ".patch-tmp"; }

  // dev_mode defaults to true so that the fake site's plain-http loopback address is accepted;
  // with false, a relative file URL is refused as NotHttps. game_executable is what
  // InstallErrorsOnTheGameExecutable compares paths against.
  DownloadContext context(bool dev_mode = true) {
    return {.reporter = reporter,
            .client = client,
            .manifest_address = *url::parse(site.url(manifest_path)),
            .dev_mode = dev_mode,
            .install_root = install.path(),
            .game_executable = install.path() / "bin" / "game.exe"};
  }

  // A job for `path`, downloaded from "files/{path}" beside the manifest.
  DownloadJob& add_job(const std::string& path, std::string_view content) {
    // The job index is the job's position in jobs, and temp file names end in it, as in digest.0
    // and digest.1 for the first two jobs.
    const std::size_t index = jobs.size();
    // The expected digest and size come from the content, and the URL is relative to the manifest
    // address.
    ManifestFile file{path, test::sha256_of(content), content.size(), "files/" + path};
    // Each job targets install/path with reason Missing.
    jobs.push_back({PlanEntry{file, PlanReason::Missing}, index, install.path() / path});
    // The reference points into jobs and is invalidated by the next push_back, so callers change
    // the job before adding another.
    return jobs.back();
  }

  // Serves `content` for the job, and adds it.
  DownloadJob& serve(const std::string& path, std::string content) {
    site.on("/api/launcher/files/" + path, test::Answer::ok(content));
    return add_job(path, content);
  }

  // Polls until download_stream_poll returns no value, which marks the end of the stream's
  // results.
  static std::vector<DownloadResult> drain(DownloadStream& stream) {
    std::vector<DownloadResult> results;
    while (auto result = download_stream_poll(stream)) results.push_back(std::move(*result));
    return results;
  }

  static std::vector<std::string> paths(const std::vector<DownloadResult>& results) {
    std::vector<std::string> out;
    // A failed result becomes "error", so orders of mixed results can still be compared as
    // strings.
    for (const auto& result : results) out.push_back(result ? result->path : "error");
    return out;
  }

  std::vector<std::string> request_targets() const {
    std::vector<std::string> out;
    for (const auto& request : site.requests()) out.push_back(request.target);
    return out;
  }
};

// With no jobs, the first poll already ends the stream, and a second poll ends it again without
// sending any request.
TEST_F(DownloadStreamTest, NoJobsEndsAtOnce) {
  DownloadStream stream({}, 4, context());
  EXPECT_FALSE(download_stream_poll(stream).has_value());
  EXPECT_FALSE(download_stream_poll(stream).has_value());
  EXPECT_EQ(site.request_count(), 0u);
}

TEST_F(DownloadStreamTest, OneAtATimeInPlanOrder) {
  // Each request notes how many results had been handed over when it
  // arrived: with one download in flight, job k starts after k results.
  std::atomic<int> taken{0};
  // -1 marks a route that was never requested.
  std::vector<int> seen(3, -1);
  for (int k = 0; k < 3; ++k) {
    const std::string path = "f" + std::to_string(k) + ".bin";
    // Sizes are 300, 200 and 100 bytes, so later jobs are smaller and would finish first if they
    // ran alongside the first job.
    const std::string content(100 * (3 - k), static_cast<char>('a' + k));
    site.on("/api/launcher/files/" + path, [&, k, content](const test::Request&) {
      seen[k] = taken.load();
      auto answer = test::Answer::ok(content);
      // With more than one download in flight, this 100 ms delay would let f1 finish before f0 and
      // break the expected order.
      if (k == 0) answer.head_delay = 100ms;  // the first is the slowest
      return answer;
    });
    add_job(path, content);
  }

  DownloadStream stream(jobs, 1, context());
  std::vector<DownloadResult> results;
  while (auto result = download_stream_poll(stream)) {
    results.push_back(std::move(*result));
    // Incremented only after a result is handed over, so handler k reads k when job k starts only
    // after k results.
    ++taken;
  }
  EXPECT_EQ(paths(results), (std::vector<std::string>{"f0.bin", "f1.bin", "f2.bin"}));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(test::read_file(install.path() / ("f" + std::to_string(k) + ".bin")).size(), 100u * (3 - k));
}

// Each handler waits at the rendezvous for the other three. met reaches 4 only if all four
// requests were in flight at the same time, which shows that a limit of 8 over 4 jobs starts every
// job at once.
TEST_F(DownloadStreamTest, AllAtOnceWhenNExceedsTheJobs) {
  Rendezvous all(4);
  std::atomic<int> met{0};
  for (int k = 0; k < 4; ++k) {
    const std::string path = "f" + std::to_string(k) + ".bin";
    const std::string content = "content " + std::to_string(k);
    site.on("/api/launcher/files/" + path, [&, content](const test::Request&) {
      if (all.arrive()) ++met;
      return test::Answer::ok(content);
    });
    add_job(path, content);
  }

  DownloadStream stream(jobs, 8, context());
  const auto results = drain(stream);
  EXPECT_EQ(results.size(), 4u);
  for (const auto& result : results) EXPECT_TRUE(result.has_value());
  EXPECT_EQ(met.load(), 4);
  EXPECT_GE(site.peak_connections(), 4);
}

TEST_F(DownloadStreamTest, NeverMoreThanNInFlightAndResultsInFinishingOrder) {
  // Two in flight; the first job is held until the second has been handed
  // over, so the second finishes first.
  std::atomic<int> active{0};
  std::atomic<int> peak{0};
  std::atomic<bool> released{false};
  for (int k = 0; k < 5; ++k) {
    const std::string path = "f" + std::to_string(k) + ".bin";
    const std::string content = "content " + std::to_string(k);
    site.on("/api/launcher/files/" + path, [&, k, content](const test::Request&) {
      // Tracks the highest number of handlers running together. On failure compare_exchange_weak
      // reloads seen, so the loop stops once peak is at least now_active.
      const int now_active = ++active;
      int seen = peak.load();
      while (now_active > seen && !peak.compare_exchange_weak(seen, now_active)) {
      }
      // Only f0 waits, until the test releases it or 10 seconds pass. f1 therefore finishes first
      // while f0 holds one of the two slots.
      const auto until = std::chrono::steady_clock::now() + 10s;
      while (k == 0 && !released.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
      // Holding each handler for 20 ms makes overlapping requests actually overlap, so any breach
      // of the limit would show up in peak.
      std::this_thread::sleep_for(20ms);
      --active;
      return test::Answer::ok(content);
    });
    add_job(path, content);
  }

  DownloadStream stream(jobs, 2, context());
  // The first result must be f1 because f0 is still held. f0 is released only after this poll, so
  // it can finish.
  auto first = download_stream_poll(stream);
  released = true;
  std::vector<DownloadResult> results{std::move(*first)};
  for (auto& result : drain(stream)) results.push_back(std::move(result));

  EXPECT_EQ(paths(results).front(), "f1.bin");
  EXPECT_EQ(results.size(), 5u);
  EXPECT_LE(peak.load(), 2);
}

TEST_F(DownloadStreamTest, AddressesResolveAgainstTheManifestAddress) {
  struct Case {
    std::string url;
    std::string target;
  };
  // A relative URL resolves against the manifest's folder /api/launcher/, a leading slash replaces
  // the whole path, and a full URL is used as given, query included.
  const std::vector<Case> cases = {
      {"files/a.bin", "/api/launcher/files/a.bin"},
      {"/files/a.bin", "/files/a.bin"},
      {site.url("/elsewhere/a.bin?x=1"), "/elsewhere/a.bin?x=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    jobs.clear();
    site.on(c.target, test::Answer::ok("payload"));
    // The URL is overridden after add_job, which sets "files/a.bin" by default.
    add_job("a.bin", "payload").planned.manifest_file.url = c.url;
    DownloadStream stream(jobs, 1, context());
    const auto results = drain(stream);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].has_value());
    EXPECT_EQ(site.requests().back().target, c.target);
  }
}

TEST_F(DownloadStreamTest, RefusedSourcesSendNothing) {
  struct Case {
    std::string url;
    bool dev_mode;
    UrlCheckError error;
  };
  // Each case must be refused before any connection is made, with the matching UrlCheckError in
  // the RefusedSource error.
  const std::vector<Case> cases = {
      {"files/a.bin", false, UrlCheckError::NotHttps},              // plain http outside dev mode
      {"http://example.com/a.bin", true, UrlCheckError::NotHttps},  // plain http to a host that is not loopback
      {"ftp://127.0.0.1/a.bin", true, UrlCheckError::NotHttpOrHttps},
      {"http://[::1", true, UrlCheckError::NotAValidUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    jobs.clear();
    add_job("a.bin", "payload").planned.manifest_file.url = c.url;
    DownloadStream stream(jobs, 1, context(c.dev_mode));
    const auto results = drain(stream);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(), PatchError(patch_error::RefusedSource{"a.bin", c.error}));
  }
  // Counted across all four cases: none of them reached the site.
  EXPECT_EQ(site.request_count(), 0u);
  // A refused source also leaves no temporary file behind.
  EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(DownloadStreamTest, ServerRefusalIsADownloadErrorWithoutATempFile) {
  // The 404 answer carries no body, and the error text quotes the status.
  site.on("/api/launcher/files/data/a.bin", test::Answer::status_only(404));
  add_job("data/a.bin", "payload");
  DownloadStream stream(jobs, 1, context());
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error(), PatchError(patch_error::Download{"data/a.bin", "the server answered 404"}));
  EXPECT_EQ(patch_error_text(results[0].error()), "could not download data/a.bin: the server answered 404");
  // A status refusal is not retried: exactly one request.
  EXPECT_EQ(site.request_count(), 1u);
  EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(DownloadStreamTest, ABrokenBodyIsNotRetried) {
  auto answer = test::Answer::ok(std::string(5000, 'x'));
  // The site closes the connection after 1000 of the 5000 bytes.
  answer.drop_after = 1000;
  site.on("/api/launcher/files/a.bin", answer);
  add_job("a.bin", std::string(5000, 'x'));
  DownloadStream stream(jobs, 1, context());
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error(),
            PatchError(patch_error::Download{
                "a.bin", "error reading response body for url (" + site.url("/api/launcher/files/a.bin") + ")"}));
  // Unlike a digest mismatch, a broken body ends the job after a single request.
  EXPECT_EQ(site.request_count(), 1u);
  EXPECT_FALSE(fs::exists(install.path() / "a.bin"));
}

TEST_F(DownloadStreamTest, AWrongDigestTwiceFailsAfterTwoRequests) {
  site.on("/api/launcher/files/a.bin", test::Answer::ok("tampered"));
  auto& job = add_job("a.bin", "payload");
  // Upper-casing the expected digest shows that the error quotes the manifest digest as written,
  // while the computed digest is printed in lower case.
  job.planned.manifest_file.sha256 = text::ascii_upper(job.planned.manifest_file.sha256);
  DownloadStream stream(jobs, 1, context());
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error(),
            PatchError(patch_error::Install{"a.bin", "expected sha256 " + jobs[0].planned.manifest_file.sha256 +
                                                         ", got " + test::sha256_of("tampered")}));
  // A digest mismatch gets one retry: two requests, then the Install error.
  EXPECT_EQ(site.request_count(), 2u);
  EXPECT_FALSE(fs::exists(install.path() / "a.bin"));
  EXPECT_TRUE(fs::is_empty(tmp()));  // the mismatching download is deleted
}

TEST_F(DownloadStreamTest, AWrongDigestThenAGoodDownloadInstalls) {
  std::atomic<int> calls{0};
  site.on("/api/launcher/files/a.bin",
          [&](const test::Request&) { return test::Answer::ok(calls++ == 0 ? "tampered" : "payload"); });
  add_job("a.bin", "payload");
  DownloadStream stream(jobs, 1, context());
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].has_value());
  EXPECT_EQ(results[0]->path, "a.bin");
  EXPECT_EQ(results[0]->sha256, test::sha256_of("payload"));
  EXPECT_EQ(results[0]->size, 7u);
  EXPECT_EQ(test::read_file(install.path() / "a.bin"), "payload");
  // One failed attempt plus one good attempt makes two requests.
  EXPECT_EQ(site.request_count(), 2u);
  // Both attempts together credit the manifest size once.
  EXPECT_EQ(sink.events().back()["totalDone"], 7);
}

TEST_F(DownloadStreamTest, MoreBytesThanTheSizeCreditsOnlyTheSize) {
  auto answer = test::Answer::ok(std::string(10000, 'z'));
  // 1000-byte pieces with a 1 ms pause give several progress events during the body.
  answer.piece_size = 1000;
  answer.piece_delay = 1ms;
  site.on("/api/launcher/files/a.bin", answer);
  auto& job = add_job("a.bin", std::string(10000, 'z'));
  job.planned.manifest_file.size = 4000;  // the site sends more than announced; only the digest decides
  DownloadStream stream(jobs, 1, context());
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].has_value());
  // The result records the bytes actually received, 10000, not the manifest's 4000.
  EXPECT_EQ(results[0]->size, 10000u);

  const auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["file"], "a.bin");
  // The last event shows fileDone at 10000 over a fileTotal of 4000, while totalDone is held to
  // the manifest size of 4000.
  EXPECT_EQ(events.back()["fileDone"], 10000);
  EXPECT_EQ(events.back()["fileTotal"], 4000);
  EXPECT_EQ(events.back()["totalDone"], 4000);
  // fileDone never goes down from one event to the next.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_GE(events[i]["fileDone"].get<int>(), events[i - 1]["fileDone"].get<int>());
}

TEST_F(DownloadStreamTest, InstallErrorsOnTheGameExecutable) {
  struct Case {
    std::string path;
    int error;
    bool in_use;
  };
  // Only EACCES, EPERM and ETXTBSY on the exact game executable path count as the file being in
  // use. ENOSPC, another file, or the same path in different letter case count as plain install
  // failures.
  const std::vector<Case> cases = {
      {"bin/game.exe", EACCES, true},   {"bin/game.exe", EPERM, true},
      {"bin/game.exe", ETXTBSY, true},  {"bin/game.exe", ENOSPC, false},
      {"bin/other.dll", EACCES, false}, {"BIN/game.exe", ETXTBSY, false},  // another path, letter case counting
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.error));
    jobs.clear();
    // The site's request count grows across cases, so each case measures its own difference.
    const std::size_t before = site.request_count();
    serve(c.path, "payload");
    auto with_failure = context();
    int installs = 0;
    // Replaces the real installer with one that fails every time and counts its calls.
    with_failure.install = [&](const fs::path&, const fs::path&, std::string_view, bool) {
      ++installs;
      return std::expected<void, InstallError>(std::unexpected(IoError::from_errno(c.error)));
    };
    DownloadStream stream(jobs, 1, with_failure);
    const auto results = drain(stream);
    ASSERT_EQ(results.size(), 1u);
    const std::string text = IoError::from_errno(c.error).text();
    // An in-use error is reported after one request and one install, with no retry. Any other
    // install error gets one retry: two requests and two installs.
    if (c.in_use) {
      EXPECT_EQ(results[0].error(), PatchError(patch_error::InUse{c.path, text}));
      EXPECT_EQ(site.request_count() - before, 1u);
      EXPECT_EQ(installs, 1);
    } else {
      EXPECT_EQ(results[0].error(), PatchError(patch_error::Install{c.path, text}));
      EXPECT_EQ(site.request_count() - before, 2u);
      EXPECT_EQ(installs, 2);
    }
  }
}

// Two jobs with the same digest run together. The job index in the temp name keeps their temporary
// files apart.
TEST_F(DownloadStreamTest, SameDigestFilesUseTheirOwnTempFiles) {
  serve("a.bin", "same content");
  serve("b.bin", "same content");
  auto recording = context();
  std::mutex mutex;
  std::vector<fs::path> temps;
  recording.install = [&](const fs::path& temp, const fs::path& target, std::string_view expected, bool exec) {
    {
      const std::lock_guard lock(mutex);
      temps.push_back(temp);
    }
    // Hands over to the real installer, so both files really land in the install folder.
    return install_downloaded_file(temp, target, expected, exec);
  };
  DownloadStream stream(jobs, 2, recording);
  const auto results = drain(stream);
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_TRUE(result.has_value());
  // Finishing order varies between runs, so the names are sorted before comparing.
  std::sort(temps.begin(), temps.end());
  const std::string digest = test::sha256_of("same content");
  EXPECT_EQ(temps, (std::vector<fs::path>{tmp() / (digest + ".0"), tmp() / (digest + ".1")}));
  EXPECT_EQ(test::read_file(install.path() / "a.bin"), "same content");
  EXPECT_EQ(test::read_file(install.path() / "b.bin"), "same content");
}

TEST_F(DownloadStreamTest, ADigestThatIsNoPlainFileNameIsTurnedAway) {
  // Each digest contains a path separator, a parent step or a drive prefix. Because the temp name
  // is built from the digest, each is refused before any request.
  for (const std::string digest : {"../../outside", "..\\outside", "C:outside", "sub/name"}) {
    SCOPED_TRACE(digest);
    jobs.clear();
    serve("a.bin", "payload").planned.manifest_file.sha256 = digest;
    DownloadStream stream(jobs, 1, context());
    const auto results = drain(stream);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(),
              PatchError(patch_error::Install{"a.bin", "the expected sha256 " + digest + " is not a plain file name"}));
  }
  EXPECT_EQ(site.request_count(), 0u);
  EXPECT_TRUE(fs::is_empty(tmp()));
  // Neither the install folder nor anything outside it gained an entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(install.path()), {}), 1);  // .patch-tmp alone
}

TEST_F(DownloadStreamTest, TempFileNames) {
  // A temp name joins the digest and the job index with a dot; a separator or a NUL in the digest
  // gives no name.
  EXPECT_EQ(temp_file_name("ABcd", 0), "ABcd.0");
  EXPECT_EQ(temp_file_name("ab", 12), "ab.12");
  EXPECT_EQ(temp_file_name("", 3), ".3");  // stays inside the folder; never matches a digest
  EXPECT_EQ(temp_file_name("a/b", 3), std::nullopt);
  EXPECT_EQ(temp_file_name(std::string_view("a\0b", 3), 3), std::nullopt);
}

TEST_F(DownloadStreamTest, AFatalErrorInADownloadReachesThePoll) {
  // Every progress event throws, so the download that raises the first event fails with this
  // exception.
  class ThrowingSink : public EventSink {
   public:
    void emit(std::string_view, std::string) override { throw std::runtime_error("the page is gone"); }
  } throwing;
  ProgressReporter failing(throwing, 100,
                           [this] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(ticks++); });
  serve("a.bin", "payload");
  serve("b.bin", "other payload");
  auto context_failing = context();
  DownloadContext with_failing_page{.reporter = failing,
                                    .client = client,
                                    .manifest_address = context_failing.manifest_address,
                                    .dev_mode = true,
                                    .install_root = install.path()};
  DownloadStream stream(jobs, 2, with_failing_page);
  // The exception thrown inside the download reaches the caller of the poll, not a result value.
  EXPECT_THROW(download_stream_poll(stream), std::runtime_error);
}

TEST_F(DownloadStreamTest, DroppingTheStreamCancelsWhatStillRuns) {
  auto stalled = test::Answer::ok(std::string(4000, 's'));
  // The site sends 1000 of the 4000 bytes and then stops without closing, so slow.bin never
  // finishes by itself.
  stalled.stall_after = 1000;
  site.on("/api/launcher/files/slow.bin", stalled);
  add_job("slow.bin", std::string(4000, 's'));
  serve("quick.bin", "quick");

  std::size_t events_at_drop = 0;
  {
    DownloadStream stream(jobs, 2, context());
    // With two in flight, quick.bin finishes while slow.bin stalls, so the first result is
    // quick.bin.
    auto first = download_stream_poll(stream);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->path, "quick.bin");
    // Wait until the stalled body has reached its temporary file.
    const fs::path temp = tmp() / (test::sha256_of(std::string(4000, 's')) + ".0");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((!fs::exists(temp) || fs::file_size(temp) < 1000) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    // The count is taken while the stream is still alive. After the stream is destroyed, no
    // further event may appear.
    events_at_drop = sink.events().size();
  }
  // The cancelled download stays as far as it was written; nothing was installed for it.
  EXPECT_EQ(fs::file_size(tmp() / (test::sha256_of(std::string(4000, 's')) + ".0")), 1000u);
  EXPECT_FALSE(fs::exists(install.path() / "slow.bin"));
  EXPECT_EQ(test::read_file(install.path() / "quick.bin"), "quick");
  EXPECT_EQ(sink.events().size(), events_at_drop);
}

}  // namespace
}  // namespace tidewell
