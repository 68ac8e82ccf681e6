#pragma once
// An application catalog for tests: the entries the test set, in that order;
// launches are recorded, and a launch can be made to fail.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/applications.h"

namespace talvero::platform::fake {

class FakeApplicationCatalog final : public ApplicationCatalog {
 public:
  std::vector<InstalledApplication> list() override;
  util::Status launch(const InstalledApplication& application) override;

  void set_entries(std::vector<InstalledApplication> entries);
  // While set, launches fail with this text and are not recorded.
  void fail_launches(std::optional<std::string> reason);

  std::vector<InstalledApplication> launches() const;  // every successful launch, in order
  int list_calls() const;

 private:
  mutable std::mutex mutex_;
  std::vector<InstalledApplication> entries_;
  std::optional<std::string> launch_failure_;
  std::vector<InstalledApplication> launches_;
  int list_calls_ = 0;
};

}  // namespace talvero::platform::fake
