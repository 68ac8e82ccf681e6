// The hotkey layer behind the shortcut manager's registry: its errors as the
// layer's texts, and a registered hotkey's press and release as events.

#include "shortcut/hotkey_layer.h"

#include <gtest/gtest.h>


#include "hotkeys/hotkey_parser.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/fake/fake_key_source.h"
#include "support/wait_for.h"

namespace talvero::shortcut {
namespace {

using platform::KeyEvent;
using platform::KeyEventKind;

TEST(HotkeyLayer, StartFailuresAreTheLayersTexts) {
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  auto trust = std::make_shared<platform::fake::FakeAccessibilityTrust>();
  // The source could still open at this point, so the error can only come from the missing trust.
  trust->set(false);
  auto untrusted = start_hotkey_layer(source, trust);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), hotkeys::hotkey_error_display(hotkeys::accessibility_not_granted()));

  // With trust granted the start gets as far as opening the source, whose own text is expected
  // after the layer's prefix.
  trust->set(true);
  source->fail_open("cannot open the X display");
  auto no_tap = start_hotkey_layer(source, trust);
  ASSERT_FALSE(no_tap);
  EXPECT_EQ(no_tap.error(), "Failed to create event tap: cannot open the X display");
}

TEST(HotkeyLayer, RegisteredHotkeyGivesPressAndRelease) {
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  auto started = start_hotkey_layer(source, std::make_shared<platform::fake::FakeAccessibilityTrust>());
  ASSERT_TRUE(started) << started.error();
  HotkeyRegistry& registry = *started.value();

  auto fn = hotkeys::parse_hotkey("fn");
  ASSERT_TRUE(fn);
  auto id = registry.register_hotkey(fn.value());
  ASSERT_TRUE(id) << id.error();
  // The same hotkey cannot be registered twice; the error names the id that already holds it, and
  // the first id is 0.
  auto again = registry.register_hotkey(fn.value());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Hotkey already registered: Fn (id: HotkeyId(0))");

  // Fn arrives as a change of flags, not as a key down or up: its flag set means pressed, its flag
  // gone means released.
  source->push({KeyEventKind::FlagsChanged, 0x3F, platform::kFlagFn});
  source->push({KeyEventKind::FlagsChanged, 0x3F, 0});
  std::vector<HotkeyRegistry::Event> events;
  (void)talvero::testing::wait_for([&] {
    if (auto event = registry.try_recv_hotkey_event()) events.push_back(*event);
    return events.size() >= 2;
  });
  // Must be fatal, since the next lines index both events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, id.value());
  EXPECT_TRUE(events[0].pressed);
  EXPECT_FALSE(events[1].pressed);

  EXPECT_TRUE(registry.unregister_hotkey(id.value()));
  // The first call has freed the id, so a second one must fail rather than pass quietly.
  auto unknown = registry.unregister_hotkey(id.value());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Hotkey with id HotkeyId(0) not found");
}

}  // namespace
}  // namespace talvero::shortcut
