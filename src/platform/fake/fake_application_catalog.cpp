/*
 * Answers list and launch calls from data a test has set, and counts or records those calls. One
 * mutex guards all of it, and the readers return copies, so a result stays unchanged while other
 * threads go on calling.
 */
#include "platform/fake/fake_application_catalog.h"

#include <utility>

namespace talvero::platform::fake {

std::vector<InstalledApplication> FakeApplicationCatalog::list() {
  std::lock_guard lock(mutex_);
  ++list_calls_;
  return entries_;
}

util::Status FakeApplicationCatalog::launch(const InstalledApplication& application) {
  std::lock_guard lock(mutex_);
  // Checked before recording, so a refused launch leaves no trace in the record. The application
  // is not looked up among the entries.
  if (launch_failure_) return util::fail(*launch_failure_);
  launches_.push_back(application);
  return {};
}

void FakeApplicationCatalog::set_entries(std::vector<InstalledApplication> entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

// Passing no reason makes launches succeed again.
void FakeApplicationCatalog::fail_launches(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  launch_failure_ = std::move(reason);
}

std::vector<InstalledApplication> FakeApplicationCatalog::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

int FakeApplicationCatalog::list_calls() const {
  std::lock_guard lock(mutex_);
  return list_calls_;
}

}  // namespace talvero::platform::fake
