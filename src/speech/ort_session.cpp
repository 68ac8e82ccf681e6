#include "speech/ort_session.h"

#include <memory>
#include <mutex>

#include "util/launch_environment.h"

namespace talvero::speech::ort {

namespace {

// Workaround for ONNX Runtime 1.30 (the Linux build bundles a telemetry
// client): its first environment starts an uploader thread, which keeps a
// device id and an event store under ~/.cache and posts over HTTPS. Neither
// releasing the environment nor DisableTelemetryEvents stops that thread, and
// it can still run while the process exits, reading the library's data after
// the exit handlers freed it. ORT_DISABLE_TELEMETRY keeps the client from
// starting at all; the library reads it when the first environment is made.
// It is set while static objects are built, before any thread exists that
// could read the environment at the same time, and kept from the programs the
// application launches (util/launch_environment.h). Remove once the library
// joins its own threads before it frees their data.
[[maybe_unused]] const bool telemetry_disabled = util::set_process_only_variables();

// One environment serves every session of the process. It is created on first
// use and kept: the detached worker may still hold sessions at exit.
util::Result<OrtEnv*> shared_env(const OrtApiTable& api) {
  static std::mutex mutex;
  static OrtEnv* env = nullptr;
  std::lock_guard lock(mutex);
  if (!env) {
    OrtEnv* created = nullptr;
    if (auto status = check(api, api.CreateEnv(static_cast<int>(LoggingLevel::Warning), "talvero", &created));
        !status.ok()) {
      return util::fail(status.error());
    }
    env = created;
  }
  return env;
}

struct OptionsReleaser {
  const OrtApiTable* api;
  void operator()(OrtSessionOptions* options) const { api->ReleaseSessionOptions(options); }
};

struct TypeInfoReleaser {
  const OrtApiTable* api;
  void operator()(OrtTypeInfo* info) const { api->ReleaseTypeInfo(info); }
};

// Copies a name string allocated by the library's allocator and frees it.
std::string take_name(const OrtApiTable& api, OrtAllocator* allocator, char* name) {
  if (!name) return {};
  std::string text = name;
  check(api, api.AllocatorFree(allocator, name)).ok();
  return text;
}

}  // namespace

util::Result<Session> Session::open(const std::filesystem::path& path, const SessionSettings& settings) {
  auto runtime = onnx_runtime();
  if (!runtime.ok()) return util::fail(runtime.error());
  const OrtApiTable& api = runtime.value()->api;

  auto env = shared_env(api);
  if (!env.ok()) return util::fail(env.error());

  // The library takes any number here and then crashes in CreateSession.
  if (!is_valid_ep_device_policy(static_cast<int>(settings.device_policy))) {
    return util::fail("Invalid execution provider device policy " +
                      std::to_string(static_cast<int>(settings.device_policy)));
  }

  OrtSessionOptions* raw_options = nullptr;
  if (auto status = check(api, api.CreateSessionOptions(&raw_options)); !status.ok()) {
    return util::fail(status.error());
  }
  std::unique_ptr<OrtSessionOptions, OptionsReleaser> options(raw_options, OptionsReleaser{&api});
  if (auto status = check(api, api.SessionOptionsSetEpSelectionPolicy(
                                   options.get(), static_cast<int>(settings.device_policy)));
      !status.ok()) {
    return util::fail(status.error());
  }
  if (auto status = check(api, api.SetSessionGraphOptimizationLevel(options.get(),
                                                                    static_cast<int>(settings.optimization)));
      !status.ok()) {
    return util::fail(status.error());
  }
  if (auto status = check(api, api.SetSessionExecutionMode(options.get(),
                                                           static_cast<int>(settings.execution_mode)));
      !status.ok()) {
    return util::fail(status.error());
  }

  OrtSession* raw_session = nullptr;
  if (auto status = check(api, api.CreateSession(env.value(), path.c_str(), options.get(), &raw_session));
      !status.ok()) {
    return util::fail(status.error());
  }
  Session session(&api, raw_session);
  if (auto status = session.describe(); !status.ok()) return util::fail(status.error());
  return session;
}

Session::Session(Session&& other) noexcept
    : api_(other.api_),
      session_(other.session_),
      inputs_(std::move(other.inputs_)),
      output_names_(std::move(other.output_names_)),
      run_time_ns_(other.run_time_ns_.load()),
      run_count_(other.run_count_.load()) {
  other.session_ = nullptr;
}

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    if (session_) api_->ReleaseSession(session_);
    api_ = other.api_;
    session_ = other.session_;
    inputs_ = std::move(other.inputs_);
    output_names_ = std::move(other.output_names_);
    run_time_ns_ = other.run_time_ns_.load();
    run_count_ = other.run_count_.load();
    other.session_ = nullptr;
  }
  return *this;
}

Session::~Session() {
  if (session_) api_->ReleaseSession(session_);
}

const InputDeclaration* Session::find_input(std::string_view name) const {
  for (const auto& input : inputs_) {
    if (input.name == name) return &input;
  }
  return nullptr;
}

util::Status Session::describe() {
  const OrtApiTable& api = *api_;
  OrtAllocator* allocator = nullptr;
  if (auto status = check(api, api.GetAllocatorWithDefaultOptions(&allocator)); !status.ok()) return status;

  std::size_t input_count = 0;
  if (auto status = check(api, api.SessionGetInputCount(session_, &input_count)); !status.ok()) return status;
  for (std::size_t i = 0; i < input_count; ++i) {
    char* raw_name = nullptr;
    if (auto status = check(api, api.SessionGetInputName(session_, i, allocator, &raw_name)); !status.ok()) {
      return status;
    }
    InputDeclaration input;
    input.name = take_name(api, allocator, raw_name);

    OrtTypeInfo* raw_type = nullptr;
    if (auto status = check(api, api.SessionGetInputTypeInfo(session_, i, &raw_type)); !status.ok()) return status;
    std::unique_ptr<OrtTypeInfo, TypeInfoReleaser> type(raw_type, TypeInfoReleaser{&api});
    int kind = 0;
    if (auto status = check(api, api.GetOnnxTypeFromTypeInfo(type.get(), &kind)); !status.ok()) return status;
    input.kind = static_cast<OnnxType>(kind);
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;  // borrowed from `type`
    if (auto status = check(api, api.CastTypeInfoToTensorInfo(type.get(), &tensor)); !status.ok()) return status;
    if (input.kind == OnnxType::Tensor && tensor) {
      int element = 0;
      std::size_t rank = 0;
      if (auto status = check(api, api.GetTensorElementType(tensor, &element)); !status.ok()) return status;
      if (auto status = check(api, api.GetDimensionsCount(tensor, &rank)); !status.ok()) return status;
      input.element_type = static_cast<ElementType>(element);
      input.dims.resize(rank);
      if (auto status = check(api, api.GetDimensions(tensor, input.dims.data(), rank)); !status.ok()) {
        return status;
      }
    }
    inputs_.push_back(std::move(input));
  }

  std::size_t output_count = 0;
  if (auto status = check(api, api.SessionGetOutputCount(session_, &output_count)); !status.ok()) return status;
  for (std::size_t i = 0; i < output_count; ++i) {
    char* raw_name = nullptr;
    if (auto status = check(api, api.SessionGetOutputName(session_, i, allocator, &raw_name)); !status.ok()) {
      return status;
    }
    output_names_.push_back(take_name(api, allocator, raw_name));
  }
  return {};
}

util::Result<Outputs> Session::run(std::span<const NamedInput> inputs,
                                   std::span<const std::string_view> wanted) const {
  // Names are passed from the declarations, which are NUL-terminated and live
  // as long as the session.
  std::vector<const char*> input_names(inputs.size());
  std::vector<const OrtValue*> input_values(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputDeclaration* declared = find_input(inputs[i].name);
    if (!declared) return util::fail("Invalid input name: " + std::string(inputs[i].name));
    input_names[i] = declared->name.c_str();
    input_values[i] = inputs[i].value.get();
  }
  for (const auto& declared : inputs_) {
    bool given = false;
    for (const auto& input : inputs) given = given || input.name == declared.name;
    if (!given) return util::fail("Model input '" + declared.name + "' was not supplied");
  }
  std::vector<const std::string*> output_names;
  for (auto name : wanted) {
    for (const auto& declared : output_names_) {
      if (declared == name) {
        output_names.push_back(&declared);
        break;
      }
    }
  }
  Outputs produced;
  if (output_names.empty()) return produced;

  std::vector<const char*> output_pointers;
  for (const auto* name : output_names) output_pointers.push_back(name->c_str());
  std::vector<OrtValue*> output_values(output_names.size(), nullptr);

  const auto started = std::chrono::steady_clock::now();
  auto status = check(*api_, api_->Run(session_, nullptr, input_names.data(), input_values.data(),
                                       input_values.size(), output_pointers.data(), output_pointers.size(),
                                       output_values.data()));
  run_time_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                      .count();
  ++run_count_;
  // Whatever the library produced is owned from here on, even after a failure.
  for (std::size_t i = 0; i < output_values.size(); ++i) {
    if (output_values[i]) produced.add(*output_names[i], Value(api_, output_values[i]));
  }
  if (!status.ok()) return util::fail(status.error());
  return produced;
}

const Value* Outputs::find(std::string_view name) const {
  for (const auto& [key, value] : values_) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<Value> Outputs::take(std::string_view name) {
  for (auto& [key, value] : values_) {
    if (key == name && value) return std::move(value);
  }
  return std::nullopt;
}

}  // namespace talvero::speech::ort
