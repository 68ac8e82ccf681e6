#pragma once
// Shared pieces of the tests that need an X server: the display check, a
// small asset table made at test time, and polling on the main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "framework/app_handle.h"
#include "framework/context.h"
#include "framework/gtk/gtk_backend.h"
#include "framework/services/asset_table.h"

namespace talvero::framework::gtk::testing {

// Skips the test without a display; fails it when GTK cannot start on one.
#define TALVERO_REQUIRE_DISPLAY()                                                               \
  do {                                                                                          \
    const char* display_ = std::getenv("DISPLAY");                                              \
    if (!display_ || !*display_) {                                                              \
      GTEST_SKIP() << "DISPLAY is not set: desktop tests need an X server (make test runs "     \
                      "them under xvfb-run)";                                                   \
    }                                                                                           \
    auto opened_ = ::talvero::framework::gtk::open_display();                                   \
    ASSERT_TRUE(opened_) << opened_.error();                                                    \
  } while (false)

// A table of pages compressed at test time; it keeps the bytes it points at.
class FixtureAssets {
 public:
  void add(std::string_view path, std::string_view contents) {
    std::string compressed(BrotliEncoderMaxCompressedSize(contents.size()), '\0');
    std::size_t size = compressed.size();
    bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    contents.size(), reinterpret_cast<const uint8_t*>(contents.data()),
                                    &size, reinterpret_cast<uint8_t*>(compressed.data()));
    EXPECT_TRUE(ok);
    compressed.resize(size);
    const auto& kept_path = strings_.emplace_back(path);
    const auto& kept_bytes = strings_.emplace_back(std::move(compressed));
    entries_.push_back(EmbeddedAsset{kept_path, reinterpret_cast<const unsigned char*>(kept_bytes.data()),
                                     kept_bytes.size(), contents.size()});
  }
  AssetTable table() const { return AssetTable(entries_, {}); }

 private:
  std::list<std::string> strings_;  // stable addresses
  std::vector<EmbeddedAsset> entries_;
};

// One "main" window titled `title` showing "index.html" of `assets`, with
// the pages' access rules.
inline Context page_context(const AssetTable& assets, std::string title) {
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = std::move(title);
  context.windows = {main};
  context.access_rules = page_access_rules();
  context.assets = &assets;
  return context;
}

// Runs the application's loop until a page ends it. There is no deadline of
// its own: a web process starts slowly on a loaded machine and slower still
// under the sanitizers, so CTest's time limit is the only one.
inline int run_to_end(App& app) {
  return app.run([](AppHandle, const RunEvent&) {});
}

// Failures noted inside the main loop, reported once it has ended.
struct Outcome {
  std::vector<std::string> failures;
  void check(bool condition, const std::string& what) {
    if (!condition) failures.push_back(what);
  }
};

// Checks `done` on the main thread every 20 ms until it holds or `deadline`
// passes, then calls `then` with the outcome.
inline void poll_until(AppHandle app, std::chrono::steady_clock::time_point deadline,
                       std::function<bool()> done, std::function<void(bool)> then) {
  if (done()) {
    then(true);
    return;
  }
  if (std::chrono::steady_clock::now() > deadline) {
    then(false);
    return;
  }
  (void)app.run_on_main_after(std::chrono::milliseconds(20), [app, deadline, done, then] {
    poll_until(app, deadline, done, then);
  });
}

}  // namespace talvero::framework::gtk::testing
