#include "speech/ort_api.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

namespace talvero::speech::ort {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSoname = "libonnxruntime.so.1";

// The oldest table version that has every slot we call (the device-policy
// setter arrived with it). Newer libraries hand out the same table.
constexpr std::uint32_t kApiVersion = 22;

using AnyFunction = void (*)();

// The exported base: two function pointers.
struct OrtApiBase {
  const AnyFunction* (*GetApi)(std::uint32_t version);
  const char* (*GetVersionString)();
};

template <class F>
void take(F& field, const AnyFunction* table, std::size_t slot) {
  field = reinterpret_cast<F>(table[slot]);
}

OrtApiTable read_table(const AnyFunction* t) {
  OrtApiTable api{};
  take(api.GetErrorCode, t, 1);
  take(api.GetErrorMessage, t, 2);
  take(api.CreateEnv, t, 3);
  take(api.CreateSession, t, 7);
  take(api.Run, t, 9);
  take(api.CreateSessionOptions, t, 10);
  take(api.SetSessionExecutionMode, t, 13);
  take(api.SetSessionGraphOptimizationLevel, t, 23);
  take(api.SessionGetInputCount, t, 30);
  take(api.SessionGetOutputCount, t, 31);
  take(api.SessionGetInputTypeInfo, t, 33);
  take(api.SessionGetInputName, t, 36);
  take(api.SessionGetOutputName, t, 37);
  take(api.CreateTensorWithDataAsOrtValue, t, 49);
  take(api.IsTensor, t, 50);
  take(api.GetTensorMutableData, t, 51);
  take(api.CastTypeInfoToTensorInfo, t, 55);
  take(api.GetOnnxTypeFromTypeInfo, t, 56);
  take(api.GetTensorElementType, t, 60);
  take(api.GetDimensionsCount, t, 61);
  take(api.GetDimensions, t, 62);
  take(api.GetTensorTypeAndShape, t, 65);
  take(api.CreateCpuMemoryInfo, t, 69);
  take(api.AllocatorFree, t, 76);
  take(api.GetAllocatorWithDefaultOptions, t, 78);
  take(api.ReleaseEnv, t, 92);
  take(api.ReleaseStatus, t, 93);
  take(api.ReleaseMemoryInfo, t, 94);
  take(api.ReleaseSession, t, 95);
  take(api.ReleaseValue, t, 96);
  take(api.ReleaseTypeInfo, t, 98);
  take(api.ReleaseTensorTypeAndShapeInfo, t, 99);
  take(api.ReleaseSessionOptions, t, 100);
  take(api.SessionOptionsSetEpSelectionPolicy, t, 305);
  return api;
}

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// Opens one candidate and reads its table; the error says why it is unusable.
util::Result<OnnxRuntime> open_candidate(const fs::path& path) {
  dlerror();
  LibraryHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    const char* reason = dlerror();
    return util::fail(reason ? reason : "cannot be opened");
  }
  void* symbol = dlsym(handle.get(), "OrtGetApiBase");
  if (!symbol) return util::fail(path.string() + ": no OrtGetApiBase entry point");
  auto get_base = reinterpret_cast<const OrtApiBase* (*)()>(symbol);
  const OrtApiBase* base = get_base();
  if (!base || !base->GetApi) return util::fail(path.string() + ": no API base");
  std::string version = base->GetVersionString ? base->GetVersionString() : "";
  const AnyFunction* table = base->GetApi(kApiVersion);
  if (!table) {
    return util::fail(path.string() + ": version " + version +
                      " is too old (ONNX Runtime 1.22 or newer is needed)");
  }
  // Kept loaded for the life of the process: sessions, the environment and
  // the library's own threads may outlive any owner we could give it.
  handle.release();
  return OnnxRuntime{path, std::move(version), read_table(table)};
}

fs::path executable_folder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

}  // namespace

std::vector<fs::path> onnx_runtime_candidates() {
  std::vector<fs::path> candidates;
  if (fs::path folder = executable_folder(); !folder.empty()) {
    candidates.push_back(folder / kSoname);
    candidates.push_back(folder.parent_path() / "third_party" / "onnxruntime" / "lib" / kSoname);
  }
  if (const char* override_path = std::getenv("TALVERO_ONNXRUNTIME_PATH");
      override_path && *override_path) {
    candidates.emplace_back(override_path);
  }
  candidates.emplace_back(kSoname);
  return candidates;
}

util::Result<OnnxRuntime> load_onnx_runtime(const std::vector<fs::path>& candidates) {
  std::string reasons;
  for (const auto& candidate : candidates) {
    // A path with a folder part is tried only when something is there, so the
    // error text is about the candidates that exist plus the loader's search.
    if (candidate.has_parent_path()) {
      std::error_code error;
      if (!fs::exists(candidate, error)) continue;
    }
    auto loaded = open_candidate(candidate);
    if (loaded.ok()) return loaded;
    if (!reasons.empty()) reasons += "; ";
    reasons += loaded.error();
  }
  std::string tried;
  for (const auto& candidate : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += candidate.string();
  }
  std::string text = "ONNX Runtime library (" + std::string(kSoname) + ") could not be loaded; tried " + tried;
  if (!reasons.empty()) text += ": " + reasons;
  return util::fail(text);
}

util::Result<const OnnxRuntime*> onnx_runtime() {
  static std::mutex mutex;
  // Never freed: the worker thread that uses it is detached and may still run
  // while static objects are destroyed at exit.
  static const OnnxRuntime* loaded = nullptr;
  std::lock_guard lock(mutex);
  if (!loaded) {
    auto result = load_onnx_runtime(onnx_runtime_candidates());
    if (!result.ok()) return util::fail(result.error());
    loaded = std::make_unique<OnnxRuntime>(std::move(result).value()).release();
  }
  return loaded;
}

}  // namespace talvero::speech::ort
