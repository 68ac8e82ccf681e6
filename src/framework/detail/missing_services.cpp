#include "framework/detail/missing_services.h"

namespace talvero::framework::detail {

namespace {

class MissingLaunchAtLogin final : public LaunchAtLogin {
 public:
  util::Status enable() override { return util::fail("launch at login is not available"); }
  util::Status disable() override { return util::fail("launch at login is not available"); }
  util::Result<bool> is_enabled() const override { return util::fail("launch at login is not available"); }
};

class MissingOpener final : public Opener {
 public:
  util::Status open_url(std::string_view) override { return util::fail("no opener is available"); }
  util::Status reveal_item_in_dir(const std::filesystem::path&) override {
    return util::fail("no opener is available");
  }
  util::Status open_settings_page(SettingsPage) override { return util::fail("no opener is available"); }
};

class MissingTray final : public Tray {
 public:
  util::Status show(const RgbaImage&, std::string_view, const std::vector<TrayMenuItem>&, OnActivate) override {
    return util::fail("no tray is available");
  }
  // Nothing can have been shown, so removing is a harmless no-op.
  void remove() override {}
};

}  // namespace

// Built on the first call and kept until the process ends, so the core may store its address.
// Cores can share it because it holds no state.
LaunchAtLogin& missing_launch_at_login() {
  static MissingLaunchAtLogin missing;
  return missing;
}

Opener& missing_opener() {
  static MissingOpener missing;
  return missing;
}

Tray& missing_tray() {
  static MissingTray missing;
  return missing;
}

}  // namespace talvero::framework::detail
