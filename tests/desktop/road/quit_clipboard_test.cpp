// Quitting right after a paste, while the user's clipboard text is still to
// come back: it comes back before the application lets go of the clipboard,
// and a clipboard manager keeps it once the application is gone.

#include "desktop/road/road_fixture.h"

namespace talvero::testing {

namespace {

using util::Json;

constexpr const char* kDictated = "Dictated right before the quit.";

}  // namespace

class RoadQuitAfterPaste : public RoadFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RoadFixture::SetUp());
    manager = ChildProcess::start({"xfce4-clipman"});
    if (!manager) GTEST_SKIP() << "xfce4-clipman, a clipboard manager, is not installed";
    ASSERT_TRUE(eventually([&] { return desktop->selection_owned("CLIPBOARD_MANAGER"); }))
        << "the clipboard manager never took CLIPBOARD_MANAGER\n"
        << manager->output();
    backend.answer("POST", "/cloud/transcriptions",
                   FakeAnswer(200, Json{{"text", kDictated}, {"model", "whisper-large-v3-turbo"}}.dump()));
    ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) { settings["transcriptionMode"] = "remote"; }));
    // The helper holds the user's text.
    ASSERT_TRUE(eventually([&] { return desktop->clipboard_text() == "PREV"; }));
  }

  void TearDown() override {
    RoadFixture::TearDown();
    manager.reset();
  }

  // Dictates into the helper's field; returns as soon as the field holds the
  // pasted text, while the restore of the user's text is still pending.
  void paste_dictation() {
    ASSERT_NO_FATAL_FAILURE(dictate_holding_right_control(speech_wav()));
    ASSERT_TRUE(wait_for_field(std::string(kDictated) + " ")) << helper->output();
  }

  // The clipboard settles on the user's text once the application is gone.
  void expect_users_text_kept() {
    std::optional<std::string> held;
    EXPECT_TRUE(eventually([&] {
      held = desktop->clipboard_text();
      return held == "PREV";
    })) << "the clipboard holds " << (held ? "\"" + *held + "\"" : "nothing") << "\n--- application output\n"
        << app->output();
  }

  std::unique_ptr<ChildProcess> manager;
};

TEST_F(RoadQuitAfterPaste, SigtermLeavesTheUsersTextOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(paste_dictation());
  // Ends within the grace time: the text reaches the manager once, after
  // the restore, and no wait for it stalls the exit.
  EXPECT_EQ(app->stop(), 0);
  expect_users_text_kept();
}

}  // namespace talvero::testing
