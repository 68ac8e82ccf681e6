/*
 * Sends events from the application and from page requests and checks which fake pages and
 * listeners get them, in which order and with which payload. The EventsTest fixture starts the app
 * and opens an overlay window beside the main one, with a FakePage attached to each. Tests drain
 * the backend before they read received events or listener payloads, so that queued deliveries are
 * done by then. The EventScript test needs no app and compares the generated script text directly.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/event_script.h"
#include "framework/headless/fake_page.h"
#include "test_app.h"

namespace talvero::framework {
namespace {

using headless::FakePage;
using testing::TestApp;
using util::Json;

std::vector<std::string> names(const std::vector<headless::ReceivedEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.event);
  return out;
}

struct EventsTest : ::testing::Test {
  TestApp t;
  std::unique_ptr<FakePage> main_page;
  std::unique_ptr<FakePage> overlay_page;

  // The order matters: windows are created through the handle of the started app, and the overlay
  // window is there before a page is attached to its label.
  void SetUp() override {
    t.start();
    ASSERT_TRUE(t.handle().create_window(testing::overlay_window_config()));
    main_page = std::make_unique<FakePage>(t.backend, "main");
    overlay_page = std::make_unique<FakePage>(t.backend, "recording_overlay");
  }
};

TEST_F(EventsTest, EmitReachesEveryWindowAndEmitToOnlyOne) {
  auto app = t.handle();
  ASSERT_TRUE(app.emit("settings-changed", Json{{"b", 1}, {"a", "x"}}));
  ASSERT_TRUE(app.emit_to("recording_overlay", "show-overlay", Json{{"state", "recording"}}));
  t.backend->drain();

  EXPECT_EQ(names(main_page->received_events()), std::vector<std::string>{"settings-changed"});
  EXPECT_EQ(names(overlay_page->received_events()),
            (std::vector<std::string>{"settings-changed", "show-overlay"}));
  EXPECT_EQ(overlay_page->received_events()[1].payload, (Json{{"state", "recording"}}));
}

TEST_F(EventsTest, OneSenderKeepsItsOrder) {
  std::thread sender([app = t.handle()] {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(app.emit_to("main", "mic-level", i));
  });
  // Joining first means that all 100 sends are queued before the drain, which then covers the last
  // one too.
  sender.join();
  t.backend->drain();
  auto events = main_page->received_events();
  ASSERT_EQ(events.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(events[i].payload, i);
}

TEST_F(EventsTest, ListenersForAnyTargetAndForOneWindow) {
  auto any = main_page->listen("x");
  auto for_main = main_page->listen("x", "main");
  // The scope is matched against the event's target, not the window the listener lives in. This
  // listener sits in the main page, hears the event sent to all (1) and misses the one sent to
  // main (2).
  auto for_overlay = main_page->listen("x", "recording_overlay");
  ASSERT_TRUE(any && for_main && for_overlay);
  EXPECT_NE(any.value(), for_main.value());

  auto app = t.handle();
  ASSERT_TRUE(app.emit("x", 1));             // to all: every listener hears it
  ASSERT_TRUE(app.emit_to("main", "x", 2));  // to main: not the overlay-scoped listener
  ASSERT_TRUE(app.emit("y", 3));             // another event: no listener
  t.backend->drain();

  EXPECT_EQ(main_page->listener_payloads(any.value()), (std::vector<Json>{1, 2}));
  EXPECT_EQ(main_page->listener_payloads(for_main.value()), (std::vector<Json>{1, 2}));
  EXPECT_EQ(main_page->listener_payloads(for_overlay.value()), (std::vector<Json>{1}));

  ASSERT_TRUE(main_page->unlisten("x", any.value()));
  ASSERT_TRUE(app.emit("x", 4));
  t.backend->drain();
  // Payload 4 was sent after unlisten and is missing, while the earlier payloads stay readable.
  EXPECT_EQ(main_page->listener_payloads(any.value()), (std::vector<Json>{1, 2}));
}

TEST_F(EventsTest, PageEmitReachesOtherWindows) {
  auto reply = overlay_page
                   ->invoke("plugin:event|emit_to",
                            Json{{"target", "main"}, {"event", "overlay-closed"}, {"payload", true}})
                   .get();
  ASSERT_TRUE(reply.ok) << reply.error;
  // The reply answers the request itself, so the delivery to the other window is drained
  // separately.
  t.backend->drain();
  ASSERT_EQ(main_page->received_events().size(), 1u);
  EXPECT_EQ(main_page->received_events()[0].payload, true);
  EXPECT_TRUE(overlay_page->received_events().empty());
}

TEST_F(EventsTest, BadEventNamesAreRefused) {
  // The last name is a letter outside ASCII, so "alphanumeric" covers ASCII letters and digits
  // only. The empty name is refused as well.
  for (const char* bad : {"", "has space", "dot.ted", "quote\"", "é"}) {
    auto sent = t.handle().emit(bad, nullptr);
    ASSERT_FALSE(sent) << bad;
    EXPECT_EQ(sent.error(),
              "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  EXPECT_TRUE(t.handle().emit("A-z_0:9/x", nullptr));
  t.backend->drain();
  // One event arrived in all, so the refused names were not delivered either.
  EXPECT_EQ(names(main_page->received_events()), std::vector<std::string>{"A-z_0:9/x"});
}

TEST(EventScript, SortsKeysAndEscapesLineSeparators) {
  // Keys given as text, b, a come out as a, b, text, and the nested z, y as y, z. A missing target
  // is written as null.
  Json payload = {{"text", "a\u2028b\u2029c"}, {"b", 1}, {"a", {{"z", 1}, {"y", 2}}}};
  EXPECT_EQ(event_delivery_script("e", std::nullopt, payload),
            "window.__TLV_BRIDGE__._emit({\"event\":\"e\",\"payload\":{\"a\":{\"y\":2,\"z\":1},"
            "\"b\":1,\"text\":\"a\\u2028b\\u2029c\"},\"target\":null})");
  // The tag text passes through unchanged, and a named target becomes a quoted string.
  EXPECT_EQ(event_delivery_script("e", std::string("main"), "</script>"),
            "window.__TLV_BRIDGE__._emit({\"event\":\"e\",\"payload\":\"</script>\","
            "\"target\":\"main\"})");
}

}  // namespace
}  // namespace talvero::framework
