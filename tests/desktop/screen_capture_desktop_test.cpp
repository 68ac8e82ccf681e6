// The screen captured for a screenshot question on a real X server: with the
// overlay's pill shown over a window of one colour that belongs to another
// process, the capture made through the pipeline's hide-then-capture path
// holds that window's colour where the pill stood, not the pill's.

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "gtk_test_support.h"
#include "helper_process.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_panel.h"
#include "overlay/overlay_states.h"
#include "pipeline/screenshot/screen_grab.h"
#include "platform/linux/gdk_screen_capture.h"

namespace talvero::framework::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FixtureAssets;
using testing::HelperProcess;
using testing::Outcome;
using testing::poll_until;

// The pill's page is plain red; the window below it plain green.
constexpr std::string_view kOverlayPage = R"html(<!doctype html>
<html style="margin:0;height:100%;background:#ff0000"><body style="margin:0;height:100%;background:#ff0000">
<script>window.__TLV__.invoke("page_ready");</script></body></html>)html";
// Red 0, green 0xc0 = 192, blue 0: is_helper_green accepts green from 181 to 204, so the two must
// change together.
constexpr std::string_view kHelperColour = "00c000";

struct Rgb {
  int r, g, b;
};

// Pixels lie row by row, four bytes each, with no padding between rows: in an image 100 wide, (3,
// 2) starts at byte (2 * 100 + 3) * 4 = 812. Nothing checks the range, so x and y must lie inside
// the image. The fourth byte is not read.
Rgb pixel_at(const platform::CapturedImage& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}
bool is_red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool is_helper_green(Rgb c) { return c.r < 20 && c.g > 180 && c.g < 205 && c.b < 20; }

std::string describe(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST(DesktopScreenCapture, CaptureHoldsTheWindowBelowTheOverlayNotTheOverlay) {
  TALVERO_REQUIRE_DISPLAY();
  FixtureAssets fixture;
  fixture.add("/index.html", kOverlayPage);
  const auto assets = fixture.table();
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  context.access_rules = page_access_rules();
  context.assets = &assets;

  std::set<std::string> ready_pages;
  auto backend = std::make_shared<GtkBackend>();
  AppBuilder builder(backend, "key");
  builder.manage(std::make_shared<overlay::OverlayContext>());
  // The page's script makes this call once it runs, and the label recorded here is what
  // pill_shows_red waits for. Both the handler and the polls use ready_pages.
  builder.invoke_handler([&](InvokeCall& call) {
    if (call.name != "page_ready") return false;
    ready_pages.insert(call.window_label);
    call.responder.resolve(nullptr);
    return true;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();

  const std::string overlay_label(overlay::kOverlayLabel);
  auto screen = std::make_shared<platform::linux_gdk::GdkScreenCapture>();
  HelperProcess helper;
  Outcome outcome;
  std::jthread worker;
  // Set after through_pipeline is written and read before it is used, so the main loop sees the
  // finished result without a lock.
  std::atomic<bool> captured{false};
  std::optional<util::Result<platform::CapturedImage>> through_pipeline;
  std::optional<Rgb> before;
  PhysicalPosition pill_centre{0, 0};
  // One limit for the whole chain of polls: time spent in an early step is taken from the later
  // ones.
  const auto deadline = Clock::now() + std::chrono::seconds(60);

  // The pill's centre on a capture made now, without hiding anything.
  auto pill_shows_red = [&] {
    auto pill = backend->window_state(overlay_label);
    // A visible window may not have loaded its page yet, so both are required before a capture is
    // tried.
    if (!pill || !pill.value().visible || !ready_pages.contains(overlay_label)) return false;
    // The centre in the desktop's coordinates: a pill at x 100 and 80 wide gives 140. It is used
    // unchanged as a pixel position in the captures, and kept because the pill is gone by the
    // second one.
    pill_centre = {pill.value().outer_position.x + static_cast<int>(pill.value().outer_size.width) / 2,
                   pill.value().outer_position.y + static_cast<int>(pill.value().outer_size.height) / 2};
    auto image = screen->capture_main_display();
    if (!image) return false;
    // Kept even when it is not red, so that a timeout can report the last colour seen.
    before = pixel_at(image.value(), pill_centre.x, pill_centre.y);
    return is_red(*before);
  };

  // The steps run as nested callbacks on the main loop, each started by the one before. They take
  // the handle by value, as this handler's parameter does not outlive the call; the test's own
  // locals are taken by reference and live until run() returns.
  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    auto monitor = handle.primary_monitor();
    if (!monitor) monitor = handle.available_monitors().empty() ? std::nullopt
                                                               : std::optional(handle.available_monitors().front());
    outcome.check(monitor.has_value(), "a monitor is known");
    // The colour window gets the monitor's full position and size, so it lies below the pill
    // wherever the overlay is placed. The test for a missing monitor comes first, which keeps it
    // from being dereferenced.
    if (!monitor || !helper.start({TALVERO_COLOUR_WINDOW, std::string(kHelperColour),
                                   std::to_string(monitor->position.x), std::to_string(monitor->position.y),
                                   std::to_string(monitor->size.width), std::to_string(monitor->size.height)})) {
      outcome.check(false, "the colour window starts");
      return handle.exit(1);
    }
    // The pill is shown only after the helper reports its window mapped, so the later window is
    // the one expected on top.
    poll_until(handle, deadline, [&] { return helper.saw("mapped"); }, [&, handle](bool mapped) {
      outcome.check(mapped, "the colour window is mapped");
      if (!mapped) return handle.exit(1);
      overlay::show_overlay_state(handle, "recording");
      // The control for the test: a plain capture has to see the pill first, or a green pixel
      // later would not show that hiding it made the difference.
      poll_until(handle, deadline, pill_shows_red, [&, handle](bool red) {
        outcome.check(red, "a plain capture shows the red pill over the window (" +
                               (before ? describe(*before) : std::string("no capture")) + ")");
        if (!red) return handle.exit(1);
        // The pipeline's worker captures; the main loop keeps running meanwhile.
        worker = std::jthread([&, handle] {
          pipeline::PipelineContext pipeline_context;
          pipeline_context.app = handle;
          pipeline_context.screen_capture = screen;
          through_pipeline = pipeline::capture_screen_without_overlay(pipeline_context);
          captured = true;
        });
        poll_until(handle, deadline, [&] { return captured.load(); }, [&, handle](bool done) {
          outcome.check(done, "the capture through the pipeline ends");
          if (done) {
            // The result is looked at only when done, since the optional may still be empty after
            // a timeout; error() is asked for only when the capture failed.
            outcome.check(through_pipeline->ok(), through_pipeline->ok() ? "" : through_pipeline->error());
          }
          if (done && through_pipeline->ok()) {
            const platform::CapturedImage& image = through_pipeline->value();
            const Rgb centre = pixel_at(image, pill_centre.x, pill_centre.y);
            // Green rather than merely "not red" is required, so a black or blank capture fails
            // too.
            outcome.check(is_helper_green(centre),
                          "the pill's place shows the colour window's green, not the pill (" + describe(centre) + ")");
          }
          auto pill = backend->window_state(overlay_label);
          outcome.check(pill && !pill.value().visible, "the pill is hidden");
          // Exits 0 even after a failed check in this last step: those failures are in outcome and
          // are reported below. Code 1 marks a chain that stopped early.
          handle.exit(0);
        });
      });
    });
  });

  // Reported after the loop has ended, each with the helper's output to tell a missing colour
  // window from a wrong capture.
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure << "\nthe colour window said:\n" << helper.lines();
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace talvero::framework::gtk
