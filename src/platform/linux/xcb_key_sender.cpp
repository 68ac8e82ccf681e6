#include "platform/linux/xcb_key_sender.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/terminal_emulators.h"

namespace talvero::platform::linux_xcb {

namespace {

// How long a held key of the shortcut may keep the tap's grab active before
// the tap is asked to post over it.
constexpr std::chrono::milliseconds kShortcutReleaseWait{500};
// How long the key tap may take to take the keys it is asked to post. It
// answers at once unless its thread or the X server is starved of time (a
// loaded machine); keys it has not taken by then are withdrawn.
constexpr std::chrono::milliseconds kGrabEndWait{2000};

// Modifier keys that change what a posted chord means while they are held.
constexpr std::array<xcb_keysym_t, 2> kControlKeysyms = {XK_Control_L, XK_Control_R};
constexpr std::array<xcb_keysym_t, 2> kShiftKeysyms = {XK_Shift_L, XK_Shift_R};
constexpr std::array<xcb_keysym_t, 11> kOtherModifierKeysyms = {
    XK_Alt_L,   XK_Alt_R,   XK_Meta_L,           XK_Meta_R,           XK_Super_L,   XK_Super_R,
    XK_Hyper_L, XK_Hyper_R, XK_ISO_Level3_Shift, XK_ISO_Level5_Shift, XK_Mode_switch};

// Keycodes of the keys on the ANSI layout (evdev code + 8), used when the
// keyboard map has no key for the keysym.
constexpr xcb_keycode_t kLeftControlPosition = 37;
constexpr xcb_keycode_t kLeftShiftPosition = 50;
constexpr xcb_keycode_t kVPosition = 55;
constexpr xcb_keycode_t kCPosition = 54;
constexpr xcb_keycode_t kInsertPosition = 118;

// How far up from the focused window WM_CLASS is looked for (toolkits focus
// a child of the window the class is set on).
constexpr int kMaxAncestors = 8;
// WM_CLASS is read up to this many 32-bit units.
constexpr uint32_t kWmClassLength = 256;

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

  bool empty() const { return per_code_ == 0; }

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

// The keys held now, as the server sees them (by X keycode).
class HeldKeys {
 public:
  explicit HeldKeys(xcb_connection_t* connection) {
    Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (keymap) std::copy(std::begin(keymap->keys), std::end(keymap->keys), bits_.begin());
  }
  bool held(xcb_keycode_t code) const { return (bits_[code / 8] >> (code % 8)) & 1; }
  std::vector<xcb_keycode_t> held_of(const std::vector<xcb_keycode_t>& codes) const {
    std::vector<xcb_keycode_t> found;
    std::copy_if(codes.begin(), codes.end(), std::back_inserter(found), [&](xcb_keycode_t code) { return held(code); });
    return found;
  }

 private:
  std::array<uint8_t, 32> bits_{};
};

// The keycodes of the shortcut keys, by ShortcutKey.
using ShortcutCodes = std::array<xcb_keycode_t, 5>;

ShortcutCodes shortcut_codes(const KeyboardMap& map) {
  return {map.code_of(XK_Control_L, kLeftControlPosition), map.code_of(XK_Shift_L, kLeftShiftPosition),
          map.code_of(XK_v, kVPosition), map.code_of(XK_c, kCPosition), map.code_of(XK_Insert, kInsertPosition)};
}

Connection connect_with_xtest() {
  Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get())) return nullptr;
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
  if (!xtest || !xtest->present) return nullptr;
  return connection;
}

xcb_window_t root_of(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

std::optional<std::string> string_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                           xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, type, 0, kWmClassLength), nullptr));
  if (!reply || reply->type != type || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

xcb_window_t active_window(xcb_connection_t* connection, xcb_atom_t net_active_window) {
  if (net_active_window == XCB_ATOM_NONE) return XCB_NONE;
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root_of(connection), net_active_window, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) < 4)
    return XCB_NONE;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t window_under_pointer(xcb_connection_t* connection) {
  Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root_of(connection)), nullptr));
  return reply ? reply->child : xcb_window_t{XCB_NONE};
}

// The window that receives typed keys: the input focus, or while the focus
// follows the pointer, the active window or else the one under the pointer.
xcb_window_t key_window(xcb_connection_t* connection, xcb_atom_t net_active_window) {
  Reply<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  if (!focus) return XCB_NONE;
  if (focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT) return focus->focus;
  if (xcb_window_t active = active_window(connection, net_active_window); active != XCB_NONE) return active;
  return window_under_pointer(connection);
}

xcb_window_t parent_of(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  if (!tree || tree->parent == tree->root) return XCB_NONE;
  return tree->parent;
}

xcb_atom_t intern(xcb_connection_t* connection, std::string_view name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool is_mapping_change(const xcb_generic_event_t& event) { return (event.response_type & 0x7f) == XCB_MAPPING_NOTIFY; }

}  // namespace

// The sender's connection and what it knows of the server. Guarded by
// `mutex`; held by every opened instance, so it outlives the sender if need be.
struct XcbKeySender::Link {
  explicit Link(std::shared_ptr<linux_x11::HeldGrab> held_grab) : held(std::move(held_grab)) {}

  // Never null; the tap's when shared with it.
  const std::shared_ptr<linux_x11::HeldGrab> held;
  std::mutex mutex;
  Connection connection;
  std::optional<KeyboardMap> map;
  xcb_atom_t net_active_window = XCB_ATOM_NONE;

  // The live connection, opened again when there is none or the server
  // dropped it; none when no server with XTEST answers. Under `mutex`.
  xcb_connection_t* connected() {
    if (connection && !xcb_connection_has_error(connection.get())) {
      take_mapping_changes();
      return connection.get();
    }
    map.reset();
    connection = connect_with_xtest();
    if (!connection) return nullptr;
    map.emplace(connection.get());
    net_active_window = intern(connection.get(), "_NET_ACTIVE_WINDOW");
    return connection.get();
  }

 private:
  // Every client is sent MappingNotify; a changed layout is read again
  // before keys are looked up, so Control+V always uses the layout's V.
  void take_mapping_changes() {
    bool changed = false;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) changed |= is_mapping_change(*event);
    if (changed || map->empty()) map.emplace(connection.get());
  }
};

namespace {

// A chord as X key events, around the modifiers the user still holds: a
// held modifier the chord does not use would change it (Shift turns
// Control+V into Control+Shift+V), so it is lifted before the chord and
// pressed back after it; a held modifier the chord uses is neither pressed
// nor released (a posted release would end the user's hold).
struct ChordKeys {
  std::vector<linux_x11::PostedKey> keys;
  std::size_t lifts = 0;         // the first `lifts` keys
  std::size_t press_backs = 0;   // the last `press_backs` keys
  std::size_t held_presses = 0;  // after the lifts: the chord's own modifiers going down
  std::size_t held_releases = 0; // before the press-backs: them going up
};

class XcbKeyEvents final : public KeyEvents {
 public:
  XcbKeyEvents(std::shared_ptr<XcbKeySender::Link> link, std::unique_lock<std::mutex> lock)
      : link_(std::move(link)), lock_(std::move(lock)), codes_(shortcut_codes(*link_->map)) {}

  // All events go out in one flush and are checked with one round trip.
  // A refused press is therefore only known after the click was posted too.
  ChordOutcome post_chord(std::span<const ShortcutKey> held, ShortcutKey key) override {
    xcb_connection_t* connection = link_->connection.get();
    const ChordKeys chord = chord_keys(HeldKeys(connection), held, key);
    std::vector<linux_x11::PostedKey> own(chord.keys.begin(), chord.keys.begin() + static_cast<long>(chord.lifts));
    own.insert(own.end(), chord.keys.end() - static_cast<long>(chord.press_backs), chord.keys.end());
    link_->held->own_events().expect(own);

    const linux_x11::TapPostOutcome through_tap = link_->held->post_through_tap(chord.keys, kGrabEndWait);
    if (through_tap.kind != linux_x11::TapPost::NotHeld) {
      ChordOutcome outcome;
      if (through_tap.kind != linux_x11::TapPost::Posted) outcome.key = util::fail(through_tap.error);
      return outcome;
    }

    struct Sent {
      xcb_void_cookie_t cookie;
      util::Status ChordOutcome::*part;
    };
    std::vector<Sent> sent;
    for (std::size_t index = 0; index < chord.keys.size(); ++index) {
      const linux_x11::PostedKey& posted = chord.keys[index];
      util::Status ChordOutcome::*part = &ChordOutcome::key;
      if (index < chord.lifts + chord.held_presses) {
        part = &ChordOutcome::press;
      } else if (index >= chord.keys.size() - chord.press_backs - chord.held_releases) {
        part = &ChordOutcome::release;
      }
      sent.push_back({fake_key(posted.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, posted.keycode), part});
    }

    ChordOutcome outcome;
    for (const Sent& request : sent) {
      Reply<xcb_generic_error_t> error(xcb_request_check(connection, request.cookie));
      util::Status& part = outcome.*request.part;
      if (error && part) {
        part = util::fail("the X server refused a key event (X error " + std::to_string(error->error_code) + ")");
      }
    }
    // The next instance connects again.
    if (xcb_connection_has_error(connection)) outcome.press = util::fail("the connection to the X server was lost");
    return outcome;
  }

 private:
  ChordKeys chord_keys(const HeldKeys& now, std::span<const ShortcutKey> held, ShortcutKey key) const {
    const KeyboardMap& map = *link_->map;
    const auto uses = [&](ShortcutKey modifier) { return std::find(held.begin(), held.end(), modifier) != held.end(); };
    const std::vector<xcb_keycode_t> control = now.held_of(map.codes_of(kControlKeysyms));
    const std::vector<xcb_keycode_t> shift = now.held_of(map.codes_of(kShiftKeysyms));

    std::vector<xcb_keycode_t> lifted = now.held_of(map.codes_of(kOtherModifierKeysyms));
    if (!uses(ShortcutKey::Modifier)) lifted.insert(lifted.end(), control.begin(), control.end());
    if (!uses(ShortcutKey::Shift)) lifted.insert(lifted.end(), shift.begin(), shift.end());
    std::vector<ShortcutKey> pressed;
    for (ShortcutKey down : held) {
      const bool held_by_user = (down == ShortcutKey::Modifier && !control.empty()) ||
                                (down == ShortcutKey::Shift && !shift.empty());
      if (!held_by_user) pressed.push_back(down);
    }

    ChordKeys chord;
    for (xcb_keycode_t lifted_key : lifted) chord.keys.push_back({lifted_key, false});
    for (ShortcutKey down : pressed) chord.keys.push_back({code(down), true});
    chord.keys.push_back({code(key), true});
    chord.keys.push_back({code(key), false});
    for (auto up = pressed.rbegin(); up != pressed.rend(); ++up) chord.keys.push_back({code(*up), false});
    for (auto back = lifted.rbegin(); back != lifted.rend(); ++back) chord.keys.push_back({*back, true});
    chord.lifts = chord.press_backs = lifted.size();
    chord.held_presses = chord.held_releases = pressed.size();
    return chord;
  }
  xcb_keycode_t code(ShortcutKey key) const { return codes_[static_cast<std::size_t>(key)]; }

  xcb_void_cookie_t fake_key(uint8_t type, unsigned keycode) {
    return xcb_test_fake_input_checked(link_->connection.get(), type, static_cast<xcb_keycode_t>(keycode),
                                       XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  std::shared_ptr<XcbKeySender::Link> link_;
  std::unique_lock<std::mutex> lock_;
  ShortcutCodes codes_;
};

}  // namespace

XcbKeySender::XcbKeySender(std::shared_ptr<linux_x11::HeldGrab> held)
    : link_(std::make_shared<Link>(held ? std::move(held) : std::make_shared<linux_x11::HeldGrab>())) {}
XcbKeySender::~XcbKeySender() = default;

PasteStyle XcbKeySender::focused_style() {
  std::lock_guard lock(link_->mutex);
  xcb_connection_t* connection = link_->connected();
  if (!connection) return PasteStyle::Standard;
  xcb_window_t window = key_window(connection, link_->net_active_window);
  for (int depth = 0; window != XCB_NONE && depth < kMaxAncestors; ++depth) {
    if (auto property = string_property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
      if (auto wm_class = linux_x11::parse_wm_class(*property)) return linux_x11::paste_style_of(*wm_class);
    }
    window = parent_of(connection, window);
  }
  return PasteStyle::Standard;
}

util::Result<std::unique_ptr<KeyEvents>> XcbKeySender::open() {
  std::unique_lock lock(link_->mutex);
  xcb_connection_t* connection = link_->connected();
  if (!connection) return util::fail(std::string(kNoInputPermissionText));
  link_->held->wait_for_release(kShortcutReleaseWait);
  return std::unique_ptr<KeyEvents>(std::make_unique<XcbKeyEvents>(link_, std::move(lock)));
}

}  // namespace talvero::platform::linux_xcb
