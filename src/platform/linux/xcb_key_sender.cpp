#include "platform/linux/xcb_key_sender.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace talvero::platform::linux_xcb {

namespace {

// The wait for held modifiers is real time on the display, never an application clock.
using WaitTime = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kModifierReleaseWait{500};
constexpr std::chrono::milliseconds kModifierPollInterval{10};

// Keys that change what a posted Control+V means while they are held.
constexpr std::array<xcb_keysym_t, 12> kInterferingKeysyms = {
    XK_Shift_L, XK_Shift_R, XK_Alt_L,   XK_Alt_R,   XK_Meta_L,           XK_Meta_R,
    XK_Super_L, XK_Super_R, XK_Hyper_L, XK_Hyper_R, XK_ISO_Level3_Shift, XK_ISO_Level5_Shift};

// Keycodes of the keys on the ANSI layout (evdev code + 8), used when the
// keyboard map has no key for the keysym.
constexpr xcb_keycode_t kLeftControlPosition = 37;
constexpr xcb_keycode_t kVPosition = 55;
constexpr xcb_keycode_t kCPosition = 54;

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// XCB replies and errors are malloc'd.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The keyboard map: the keysyms of each keycode.
class KeyboardMap {
 public:
  explicit KeyboardMap(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    first_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first_, static_cast<uint8_t>(count)), nullptr));
    if (!reply) return;
    per_code_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    syms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
  }

  // The key that gives `sym` without a shift level if there is one, else
  // any key that gives it; `fallback` when none does. X applications match
  // shortcuts by keysym, so Control+V must use the layout's V key.
  xcb_keycode_t code_of(xcb_keysym_t sym, xcb_keycode_t fallback) const {
    for (std::size_t column = 0; column < per_code_; ++column) {
      for (std::size_t index = column; index < syms_.size(); index += per_code_) {
        if (syms_[index] == sym) return static_cast<xcb_keycode_t>(first_ + index / per_code_);
      }
    }
    return fallback;
  }

  // Every key that gives one of `syms` at any level.
  std::vector<xcb_keycode_t> codes_of(const auto& syms) const {
    std::vector<xcb_keycode_t> codes;
    for (std::size_t index = 0; per_code_ != 0 && index < syms_.size(); ++index) {
      if (std::find(syms.begin(), syms.end(), syms_[index]) == syms.end()) continue;
      auto code = static_cast<xcb_keycode_t>(first_ + index / per_code_);
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
  }

 private:
  xcb_keycode_t first_ = 0;
  std::size_t per_code_ = 0;
  std::vector<xcb_keysym_t> syms_;
};

bool any_held(xcb_connection_t* connection, const std::vector<xcb_keycode_t>& codes) {
  Reply<xcb_query_keymap_reply_t> keymap(
      xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
  if (!keymap) return false;
  return std::any_of(codes.begin(), codes.end(),
                     [&](xcb_keycode_t code) { return (keymap->keys[code / 8] >> (code % 8)) & 1; });
}

void wait_for_release(xcb_connection_t* connection, const std::vector<xcb_keycode_t>& codes) {
  const auto deadline = WaitTime::now() + kModifierReleaseWait;
  while (any_held(connection, codes) && WaitTime::now() < deadline) {
    std::this_thread::sleep_for(kModifierPollInterval);
  }
}

class XcbKeyEvents final : public KeyEvents {
 public:
  XcbKeyEvents(Connection connection, const KeyboardMap& map)
      : connection_(std::move(connection)),
        codes_{map.code_of(XK_Control_L, kLeftControlPosition), map.code_of(XK_v, kVPosition),
               map.code_of(XK_c, kCPosition)} {}

  util::Status press(ShortcutKey key) override { return post(XCB_KEY_PRESS, key); }
  util::Status release(ShortcutKey key) override { return post(XCB_KEY_RELEASE, key); }
  util::Status click(ShortcutKey key) override {
    if (auto pressed = press(key); !pressed) return pressed;
    return release(key);
  }

 private:
  util::Status post(uint8_t type, ShortcutKey key) {
    xcb_connection_t* connection = connection_.get();
    const xcb_keycode_t code = codes_[static_cast<std::size_t>(key)];
    auto cookie = xcb_test_fake_input_checked(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    if (error) return util::fail("the X server refused a key event (X error " + std::to_string(error->error_code) + ")");
    if (xcb_connection_has_error(connection)) return util::fail("the connection to the X server was lost");
    return {};
  }

  Connection connection_;
  std::array<xcb_keycode_t, 3> codes_;  // by ShortcutKey
};

}  // namespace

util::Result<std::unique_ptr<KeyEvents>> XcbKeySender::open() {
  Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get())) return util::fail(std::string(kNoInputPermissionText));
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
  if (!xtest || !xtest->present) return util::fail(std::string(kNoInputPermissionText));

  KeyboardMap map(connection.get());
  wait_for_release(connection.get(), map.codes_of(kInterferingKeysyms));
  return std::unique_ptr<KeyEvents>(std::make_unique<XcbKeyEvents>(std::move(connection), map));
}

}  // namespace talvero::platform::linux_xcb
