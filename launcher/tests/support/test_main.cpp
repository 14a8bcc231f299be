#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // libcurl's global state must exist before any test starts a thread.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
