// The answer card's commands through the page bridge of the application as
// `run` builds it.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/running_app.h"
#include "framework/headless/fake_page.h"
#include "managers/assistant_conversation.h"
#include "overlay/overlay_context.h"
#include "platform/fake/fake_clipboard.h"
#include "support/temp_home.h"

namespace talvero::app {
namespace {

using util::Json;

TEST(AssistantCommands, CopyOpenAndClose) {
  auto clipboard = std::make_shared<platform::fake::FakeClipboard>();
  RunOptions options;
  options.clipboard = clipboard;
  RunningApp running(testing::make_temp_dir("si") / "si.sock", std::move(options));
  ASSERT_TRUE(running.app);
  framework::headless::FakePage page(running.backend_, "main");
  auto overlay = running.app.state<overlay::OverlayContext>();
  auto manager = running.app.state<managers::AudioRecordingManager>();
  ASSERT_TRUE(overlay && manager);
  const auto call = [&](const char* command, const Json& args) {
    auto answer = page.invoke(command, args).get();
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value;
  };

  EXPECT_EQ(call("copy_assistant_answer", Json{{"text", "  Paris\n"}}), (Json{{"success", true}}));
  EXPECT_EQ(clipboard->text(), "  Paris\n");  // unchanged
  clipboard->refuse_writes("locked");
  EXPECT_EQ(call("copy_assistant_answer", Json{{"text", "x"}}),
            (Json{{"success", false}, {"message", "Unknown error while interacting with the clipboard: locked"}}));

  // A missing transcription is null; the exchange opens as a fresh card.
  EXPECT_EQ(call("open_assistant_overlay", Json{{"prompt", "p"}, {"answer", "a"}}), (Json{{"success", true}}));
  running.backend_->drain();  // the card's main-thread step
  EXPECT_EQ(overlay->last_answer(),
            (Json{{"prompt", "p"}, {"answer", "a"}, {"transcription", nullptr}, {"resetHistory", true}}));
  EXPECT_TRUE(overlay->follow_up());

  // Closing ends the conversation, the kept screenshot and follow-up mode.
  managers::push_conversation_turn(manager->conversation, "q", "a");
  managers::set_screenshot_context(manager->screenshot, {"AAAA", "image/jpeg", 3, 1, 1});
  EXPECT_EQ(call("close_assistant_overlay", Json::object()), (Json{{"success", true}}));
  EXPECT_TRUE(manager->conversation->get().empty());
  EXPECT_FALSE(managers::has_screenshot_context(manager->screenshot));
  EXPECT_FALSE(overlay->follow_up());
  EXPECT_FALSE(overlay->last_answer());
  EXPECT_EQ(overlay->mode(), overlay::OverlayMode::Pill);

  // Closing with no card ever shown answers the same.
  EXPECT_EQ(call("close_assistant_overlay", Json::object()), (Json{{"success", true}}));
  EXPECT_EQ(running.stop(), 0);
}

}  // namespace
}  // namespace talvero::app
