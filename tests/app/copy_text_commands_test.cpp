// The two text commands in the application as `run` builds it, with the
// fake clipboard and key sender handed in through the run options: the
// commands reach them, and pastes through the commands share one pending
// restore.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/running_app.h"
#include "framework/headless/fake_page.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_key_sender.h"
#include "support/temp_home.h"

namespace talvero::app {
namespace {

using namespace std::chrono_literals;
using util::Json;

class CopyTextCommands : public ::testing::Test {
 protected:
  RunOptions options() {
    RunOptions options;
    options.clipboard = clipboard;
    options.key_sender = keys;
    return options;
  }

  std::shared_ptr<platform::fake::FakeClipboard> clipboard = std::make_shared<platform::fake::FakeClipboard>();
  std::shared_ptr<platform::fake::FakeKeySender> keys = std::make_shared<platform::fake::FakeKeySender>();
};

TEST_F(CopyTextCommands, CopyAndPasteThroughTheGivenClipboardAndKeys) {
  RunningApp running(testing::make_temp_dir("si") / "si.sock", options());
  ASSERT_TRUE(running.app);
  framework::headless::FakePage page(running.backend_, "main");
  clipboard->set_text("user's text");

  auto copied = page.invoke("copy_text", Json{{"text", "na\u00EFve"}}).get();
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(copied.value, (Json{{"success", true}}));

  clipboard->set_text("user's text");
  for (const char* text : {"first", "second"}) {
    auto pasted = page.invoke("copy_and_paste_text", Json{{"text", text}}).get();
    ASSERT_TRUE(pasted.ok) << pasted.error;
    EXPECT_EQ(pasted.value, (Json{{"success", true}, {"message", "Text inserted"}}));
  }
  EXPECT_EQ(keys->posted().size(), 8u);
  running.backend_->advance_time(3s);  // no application asked for the text
  // The second paste took over the first one's saved text.
  EXPECT_EQ(clipboard->text(), "user's text");

  running.backend_->drain();
  std::vector<std::string> names;
  for (const auto& event : page.received_events()) names.push_back(event.event);
  EXPECT_EQ(names, (std::vector<std::string>{"text-copied-to-clipboard", "text-inserted", "text-inserted"}));
  EXPECT_EQ(running.stop(), 0);
}

TEST_F(CopyTextCommands, WithoutAClipboardTheCopyFails) {
  RunningApp running(testing::make_temp_dir("si") / "si.sock");
  ASSERT_TRUE(running.app);
  framework::headless::FakePage page(running.backend_, "main");
  auto copied = page.invoke("copy_text", Json{{"text", "x"}}).get();
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(copied.value, (Json{{"success", false},
                                {"message", "Failed to copy text: The selected clipboard is not supported with the "
                                            "current system configuration."}}));
  EXPECT_EQ(running.stop(), 0);
}

}  // namespace
}  // namespace talvero::app
