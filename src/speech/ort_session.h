#pragma once
// An ONNX Runtime inference session: one loaded model file, its declared
// inputs and outputs, and runs by name.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/ort_api.h"
#include "speech/ort_value.h"
#include "util/result.h"

namespace talvero::speech::ort {

struct SessionSettings {
  EpDevicePolicy device_policy = EpDevicePolicy::Default;
  GraphOptimizationLevel optimization = GraphOptimizationLevel::EnableAll;
  ExecutionMode execution_mode = ExecutionMode::Sequential;
};

// A declared model input. Dimensions are -1 where the model leaves them open;
// `element_type` and `dims` are set for tensors only.
struct InputDeclaration {
  std::string name;
  OnnxType kind = OnnxType::Unknown;
  ElementType element_type = ElementType::Undefined;
  std::vector<std::int64_t> dims;
};

struct NamedInput {
  std::string_view name;
  const Value& value;
};

// The outputs a run produced, by name. The names point into the session's
// declarations, so the session must outlive them.
class Outputs {
 public:
  void add(std::string_view name, Value value) { values_.emplace_back(name, std::move(value)); }
  std::size_t size() const { return values_.size(); }
  const Value* find(std::string_view name) const;
  // Moves the named output out; none when the run did not produce it.
  std::optional<Value> take(std::string_view name);

 private:
  std::vector<std::pair<std::string_view, Value>> values_;
};

class Session {
 public:
  // Loads the model file with the process-wide environment.
  static util::Result<Session> open(const std::filesystem::path& path, const SessionSettings& settings);

  Session(Session&& other) noexcept;
  Session& operator=(Session&& other) noexcept;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  const std::vector<InputDeclaration>& inputs() const { return inputs_; }
  const std::vector<std::string>& output_names() const { return output_names_; }
  const InputDeclaration* find_input(std::string_view name) const;

  // Runs the model. Every declared input must be given (the library itself
  // would only fail deep inside a node), and nothing else. Of `wanted`, the
  // names the model declares are produced; the caller reports any it misses.
  util::Result<Outputs> run(std::span<const NamedInput> inputs,
                            std::span<const std::string_view> wanted) const;

  // Wall time spent inside the library's Run calls of this session so far,
  // and how many calls.
  std::chrono::nanoseconds run_time() const { return std::chrono::nanoseconds(run_time_ns_.load()); }
  std::uint64_t run_count() const { return run_count_.load(); }

 private:
  Session(const OrtApiTable* api, OrtSession* session) : api_(api), session_(session) {}
  util::Status describe();

  const OrtApiTable* api_ = nullptr;
  OrtSession* session_ = nullptr;
  std::vector<InputDeclaration> inputs_;
  std::vector<std::string> output_names_;
  mutable std::atomic<std::int64_t> run_time_ns_{0};
  mutable std::atomic<std::uint64_t> run_count_{0};
};

}  // namespace talvero::speech::ort
