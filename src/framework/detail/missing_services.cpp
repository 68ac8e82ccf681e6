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
};

}  // namespace

LaunchAtLogin& missing_launch_at_login() {
  static MissingLaunchAtLogin missing;
  return missing;
}

Opener& missing_opener() {
  static MissingOpener missing;
  return missing;
}

}  // namespace talvero::framework::detail
