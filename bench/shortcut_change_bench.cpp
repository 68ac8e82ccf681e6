// How soon a stored shortcut change takes effect on X11: from the store's
// change notice to the new combination grabbed on the display, with the
// shortcut manager and the hotkey layer running on the X11 key source. The
// floor is a process of its own that ungrabs the old combination and grabs
// the new one as soon as it is told (a byte on a pipe). Both are seen by the
// same probe, and the rounds alternate between them.
//
// Usage: shortcut_change_bench [ROUNDS]   (under xvfb-run)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "figures.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/linux/x11_key_source.h"
#include "platform/linux/xlib_threads.h"
#include "shortcut/hotkey_layer.h"
#include "shortcut/shortcut_manager.h"
#include "shortcut/shortcut_setting.h"
#include "store/store_cells.h"

// After our headers: Xlib's macros (Status, None) clash with their names.
#include <X11/Xlib.h>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace {

using namespace talvero;
using Clock = std::chrono::steady_clock;
using platform::linux_x11::DisplayPtr;

struct Combination {
  const char* setting;
  unsigned keycode;
  unsigned modifiers;
};
constexpr Combination kCombinations[2] = {{"Ctrl+Shift+K", 45, ControlMask | ShiftMask},
                                          {"Alt+Shift+J", 44, Mod1Mask | ShiftMask}};
// The floor's: the same modifiers with other keys, so the two never meet.
constexpr Combination kFloorCombinations[2] = {{"", 46, ControlMask | ShiftMask}, {"", 43, Mod1Mask | ShiftMask}};

// Whether another client holds the combination; the server is held meanwhile
// so the probe's own short grab never makes the other's fail.
bool grabbed(Display* probe, const Combination& combination) {
  platform::linux_x11::XErrorCapture errors(probe);
  Window root = DefaultRootWindow(probe);
  XGrabServer(probe);
  XGrabKey(probe, static_cast<int>(combination.keycode), combination.modifiers, root, True, GrabModeAsync,
           GrabModeAsync);
  XSync(probe, False);
  const bool refused = !errors.take().empty();
  if (!refused) XUngrabKey(probe, static_cast<int>(combination.keycode), combination.modifiers, root);
  XUngrabServer(probe);
  XSync(probe, False);
  return refused;
}

double time_until_grabbed(Display* probe, const Combination& combination, Clock::time_point from) {
  const auto deadline = from + std::chrono::seconds(10);
  while (!grabbed(probe, combination)) {
    if (Clock::now() > deadline) return -1;
  }
  return bench::ms(Clock::now() - from);
}

// The floor's process: for each byte read (0 or 1), ungrabs the other
// combination and grabs that one.
[[noreturn]] void run_floor(int commands) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) std::_Exit(1);
  Window root = DefaultRootWindow(display.get());
  char which = 0;
  while (read(commands, &which, 1) == 1) {
    const Combination& old_one = kFloorCombinations[1 - which];
    const Combination& new_one = kFloorCombinations[static_cast<int>(which)];
    XUngrabKey(display.get(), static_cast<int>(old_one.keycode), old_one.modifiers, root);
    XGrabKey(display.get(), static_cast<int>(new_one.keycode), new_one.modifiers, root, True, GrabModeAsync,
             GrabModeAsync);
    XSync(display.get(), False);
  }
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "shortcut_change_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 1;
  std::fflush(nullptr);
  const pid_t floor_pid = fork();
  if (floor_pid == 0) {
    close(pipe_fds[1]);
    run_floor(pipe_fds[0]);
  }
  close(pipe_fds[0]);
  if (!platform::linux_x11::init_xlib_threads()) return 1;
  DisplayPtr probe(XOpenDisplay(nullptr));
  if (!probe) return 1;

  store::StoreCells store;
  shortcut::ShortcutManagerDeps deps;
  deps.start_hotkey_layer = [](std::function<void()> on_events) {
    return shortcut::start_hotkey_layer(std::make_shared<platform::linux_x11::X11KeySource>(),
                                        std::make_shared<platform::fake::FakeAccessibilityTrust>(),
                                        std::move(on_events));
  };
  deps.read_hotkey_text = [&] { return shortcut::shortcut_to_hotkey_text(shortcut::read_shortcut_setting(store)); };
  deps.watch_settings = [&](util::ChangeNotifier::Listener changed) {
    return store.settings_changed.subscribe(std::move(changed));
  };
  deps.dispatch = [](bool) -> util::Result<void> { return {}; };
  std::stop_source stop;
  auto manager = std::async(std::launch::async, [&] { shortcut::run_shortcut_manager(deps, stop.get_token()); });

  std::vector<double> app, floor;
  for (int round = 0; round < rounds; ++round) {
    const int which = round % 2;
    const Combination& combination = kCombinations[which];
    const auto stored = Clock::now();
    store.record.with([&](store::StoredAppData& record) { record.settings["shortcut"] = combination.setting; });
    store.settings_changed.notify();
    app.push_back(time_until_grabbed(probe.get(), combination, stored));

    const char byte = static_cast<char>(which);
    const auto told = Clock::now();
    if (write(pipe_fds[1], &byte, 1) != 1) return 1;
    floor.push_back(time_until_grabbed(probe.get(), kFloorCombinations[which], told));
  }
  stop.request_stop();
  manager.wait();
  close(pipe_fds[1]);
  waitpid(floor_pid, nullptr, 0);

  auto failed = [](const std::vector<double>& times) {
    return std::any_of(times.begin(), times.end(), [](double t) { return t < 0; });
  };
  if (failed(app) || failed(floor)) {
    std::fprintf(stderr, "a change was not grabbed within 10 s\n");
    return 1;
  }
  const auto [app_min, app_max] = std::minmax_element(app.begin(), app.end());
  const auto [floor_min, floor_max] = std::minmax_element(floor.begin(), floor.end());
  std::printf("stored shortcut change -> new combination grabbed, %d rounds (median, min..max)\n", rounds);
  std::printf("  shortcut manager on the X11 key source: %7.3f ms  (%.3f..%.3f)\n", bench::median(app), *app_min,
              *app_max);
  std::printf("  floor, a process that only grabs:       %7.3f ms  (%.3f..%.3f)\n", bench::median(floor),
              *floor_min, *floor_max);
  if (bench::median(floor) > 0) std::printf("  ratio: %.2f\n", bench::median(app) / bench::median(floor));
  return 0;
}
