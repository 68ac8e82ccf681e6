#pragma once
// A headless application with the real setup and command table, the fake
// backend and a pinned clock, plus the pipeline context the history code
// works through.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "backend/app_account_services.h"
#include "pipeline/pipeline_context.h"

namespace talvero::testing {

// The headless clock's wall time: 2026-01-01T00:00:00Z.
inline constexpr double kNowMs = 1767225600000.0;
inline constexpr const char* kHistoryPath = "/cloud/transcription-history";

class HistoryTest : public AppHarness {
 protected:
  void SetUp() override {
    AppHarness::SetUp();
    start();
    app.backend->manual_clock()->set_wall_time(util::WallTime(std::chrono::milliseconds(1767225600000)));
  }

  pipeline::PipelineContext context() const {
    auto handle = app.app.handle();
    return pipeline::PipelineContext{handle, state->store, state->session,
                                     backend::make_account_services(handle), nullptr, nullptr};
  }

  void set_history(std::vector<Json> items) const {
    state->store->record.with([&](store::StoredAppData& record) { record.transcription_history = std::move(items); });
  }
  std::vector<Json> history() const {
    return state->store->record.with([](const store::StoredAppData& record) { return record.transcription_history.items(); });
  }
  void set_setting(const std::string& key, const Json& value) const {
    state->store->record.with([&](store::StoredAppData& record) { record.settings[key] = value; });
  }
  void answer_json(const std::string& method, const std::string& path, int status, const Json& body) {
    backend.answer(method, path, FakeAnswer(status, util::to_json_text(body)));
  }
  std::string url(const std::string& path) const { return backend.base_url() + path; }
  // The route got `count` requests, each with the bearer `token`.
  void expect_requests(const std::string& method, const std::string& path, std::size_t count,
                       const std::string& token) const {
    auto requests = backend.requests_to(method, path);
    EXPECT_EQ(requests.size(), count) << method << " " << path;
    for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
  }
};

}  // namespace talvero::testing
