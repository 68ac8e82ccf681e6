/*
 * Checks the path from raw evdev key numbers to key events with macOS key codes. The translator is
 * stateful: it remembers which keys are held and whether caps lock is on, and stamps the resulting
 * flags on key and button events alike. The tests therefore feed it ordered steps and compare the
 * answer to each one. The last test covers the code tables by themselves, in both directions.
 */
#include "platform/linux/raw_key_translator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/evdev_key_codes.h"

namespace talvero::platform::linux_x11 {
namespace {

// One raw report as passed to the translator. The repeat mark is separate from the held state, so
// a script can send a second press without the mark and still expect a repeat.
struct RawStep {
  unsigned evdev;
  bool pressed;
  bool repeat = false;
};

struct TranslatorCase {
  std::string name;
  std::vector<RawStep> steps;
  // One per step; none where the step gives no event.
  std::vector<std::optional<KeyEvent>> expected;
};

// The event for a modifier or caps lock. It has no up or down kind; the flags are those in force
// after the step. Left Shift pressed alone gives kFlagShift, and its release gives 0.
KeyEvent flags_changed(std::uint16_t code, std::uint64_t flags) {
  return {KeyEventKind::FlagsChanged, code, flags, 0, false};
}
// An ordinary key's event, carrying the modifiers held at that moment. The fourth field is the
// button number, which stays 0 for keys.
KeyEvent key(KeyEventKind kind, std::uint16_t code, std::uint64_t flags, bool repeat = false) {
  return {kind, code, flags, 0, repeat};
}
constexpr auto kDown = KeyEventKind::KeyDown;
constexpr auto kUp = KeyEventKind::KeyUp;

TEST(RawKeyTranslator, Scripts) {
  // Two cases depend on state across steps. With both Meta keys down, releasing the right one
  // still reports kFlagCommand, because the left one holds it. For caps lock, the first press sets
  // the flag, its release gives nothing and leaves the flag on for key 30, and the second press
  // clears it.
  const std::vector<TranslatorCase> cases = {
      {"right control is the fn key and never control",
       {{kEvdevRightCtrl, true}, {30, true}, {30, false}, {kEvdevRightCtrl, false}},
       {flags_changed(0x3F, kFlagFn), key(kDown, 0x00, kFlagFn), key(kUp, 0x00, kFlagFn), flags_changed(0x3F, 0)}},
      {"control comes from left control alone",
       {{kEvdevLeftCtrl, true}, {kEvdevRightCtrl, true}, {kEvdevLeftCtrl, false}, {37, true}},
       {flags_changed(0x3B, kFlagControl), flags_changed(0x3F, kFlagControl | kFlagFn), flags_changed(0x3B, kFlagFn),
        key(kDown, 0x28, kFlagFn)}},
      {"sides of shift, option and command give one flag each",
       {{kEvdevRightShift, true}, {kEvdevRightAlt, true}, {kEvdevRightMeta, true}, {kEvdevLeftMeta, true},
        {kEvdevRightMeta, false}},
       {flags_changed(0x3C, kFlagShift), flags_changed(0x3D, kFlagShift | kFlagOption),
        flags_changed(0x36, kFlagShift | kFlagOption | kFlagCommand),
        flags_changed(0x37, kFlagShift | kFlagOption | kFlagCommand),
        flags_changed(0x36, kFlagShift | kFlagOption | kFlagCommand)}},
      // A modifier's repeat or a release never seen pressed would toggle its bit downstream.
      {"modifier repeats and stray releases give nothing",
       {{kEvdevLeftShift, false}, {kEvdevLeftShift, true}, {kEvdevLeftShift, true, true}, {kEvdevLeftShift, false}},
       {std::nullopt, flags_changed(0x38, kFlagShift), std::nullopt, flags_changed(0x38, 0)}},
      {"a held key's presses are repeats, whether or not the server marks them",
       {{37, true}, {37, true}, {37, true, true}, {37, false}, {37, true}},
       {key(kDown, 0x28, 0), key(kDown, 0x28, 0, true), key(kDown, 0x28, 0, true), key(kUp, 0x28, 0),
        key(kDown, 0x28, 0)}},
      {"caps lock turns over on each press",
       {{kEvdevCapsLock, true}, {kEvdevCapsLock, false}, {30, true}, {kEvdevCapsLock, true}, {kEvdevCapsLock, false}},
       {flags_changed(0x39, kFlagCapsLock), std::nullopt, key(kDown, 0x00, kFlagCapsLock), flags_changed(0x39, 0),
        std::nullopt}},
      {"a key without a place is still reported",
       {{85, true}, {85, false}},
       {key(kDown, kUnplacedKeyCode, 0), key(kUp, kUnplacedKeyCode, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new translator for each case, since held keys and caps lock left over from one script
    // would change the flags and repeats of the next.
    RawKeyTranslator translator;
    // The loop indexes expected by step, so a shorter list must stop the test here instead of
    // being read past its end.
    ASSERT_EQ(c.steps.size(), c.expected.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(translator.key(c.steps[i].evdev, c.steps[i].pressed, c.steps[i].repeat), c.expected[i]);
    }
  }
}

// Right Control (Fn) pressed while believed held lost its release: the
// release comes first, then the press. A repeat, or a held ordinary key
// (which may repeat), is not taken for that.
TEST(RawKeyTranslator, AFreshPressOfAHeldModifierGivesItsLostReleaseFirst) {
  RawKeyTranslator translator;
  (void)translator.key(kEvdevRightCtrl, true, false);
  (void)translator.key(37, true, false);
  // Both keys are now held. The marked repeat of Right Control must not be mistaken for a lost
  // release.
  EXPECT_EQ(translator.release_lost_before_press(kEvdevRightCtrl, true), std::nullopt);
  EXPECT_EQ(translator.release_lost_before_press(37, false), std::nullopt);
  // Fn was the only flag set, so the made-up release reports 0. It is asked for before the press
  // goes to key(), so that listeners see the flag go off and then on again.
  EXPECT_EQ(translator.release_lost_before_press(kEvdevRightCtrl, false), flags_changed(0x3F, 0));
  EXPECT_EQ(translator.key(kEvdevRightCtrl, true, false), flags_changed(0x3F, kFlagFn));
  EXPECT_EQ(translator.release_lost_before_press(kEvdevLeftShift, false), std::nullopt);  // not held
}

TEST(RawKeyTranslator, ButtonsCarryTheHeldFlags) {
  RawKeyTranslator translator;
  (void)translator.key(kEvdevLeftMeta, true, false);
  struct ButtonCase {
    unsigned x_button;
    bool pressed;
    std::optional<KeyEvent> expected;
  };
  // Left and right have kinds of their own and carry number 0. Other buttons share one kind and
  // are told apart by number: X button 2 stays 2, while 8 and 9 become 3 and 4, closing the gap
  // left by the scroll buttons 4 to 7. Button 12 gives no event.
  const std::vector<ButtonCase> cases = {
      {1, true, KeyEvent{KeyEventKind::LeftMouseDown, 0, kFlagCommand, 0, false}},
      {3, false, KeyEvent{KeyEventKind::RightMouseUp, 0, kFlagCommand, 0, false}},
      {2, true, KeyEvent{KeyEventKind::OtherMouseDown, 0, kFlagCommand, 2, false}},
      {8, true, KeyEvent{KeyEventKind::OtherMouseDown, 0, kFlagCommand, 3, false}},
      {9, false, KeyEvent{KeyEventKind::OtherMouseUp, 0, kFlagCommand, 4, false}},
      {4, true, std::nullopt},  // the wheel
      {7, false, std::nullopt},
      {12, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x_button);
    EXPECT_EQ(translator.button(c.x_button, c.pressed), c.expected);
  }
}

TEST(EvdevKeyCodes, PlacesKeysByPosition) {
  struct Place {
    unsigned evdev;
    std::uint16_t mac;
  };
  // Letters and digits by their ANSI place, the editing block, the keypad, F-keys
  // and the modifiers with Right Control on the Fn key.
  const std::vector<Place> places = {
      {30, 0x00}, {16, 0x0C}, {44, 0x06}, {37, 0x28}, {2, 0x12},  {11, 0x1D}, {1, 0x35},   {57, 0x31},
      {28, 0x24}, {111, 0x75}, {110, 0x72}, {105, 0x7B}, {82, 0x52}, {73, 0x5C}, {96, 0x4C}, {59, 0x7A},
      {88, 0x6F}, {183, 0x69}, {190, 0x5A}, {29, 0x3B}, {97, 0x3F}, {125, 0x37}, {126, 0x36}, {100, 0x3D},
      {58, 0x39}, {86, 0x0A}, {124, 0x5D},
  };
  for (auto [evdev, mac] : places) {
    SCOPED_TRACE(evdev);
    EXPECT_EQ(evdev_to_mac(evdev), mac);
  }
  // Numbers without a place, including one as large as 700, give the marker code instead of an
  // error. The translator reports key 85 with that same code.
  EXPECT_EQ(evdev_to_mac(0), kUnplacedKeyCode);
  EXPECT_EQ(evdev_to_mac(85), kUnplacedKeyCode);
  EXPECT_EQ(evdev_to_mac(700), kUnplacedKeyCode);
  // Grabs go back from the macOS code to a key.
  EXPECT_EQ(mac_to_evdev(0x28), 37u);
  EXPECT_EQ(mac_to_evdev(0x3F), kEvdevRightCtrl);
  // The way back has no marker code: a macOS code without a key gives an empty optional, which a
  // caller has to check before using the result.
  EXPECT_EQ(mac_to_evdev(0x34), std::nullopt);
}

}  // namespace
}  // namespace talvero::platform::linux_x11
