/*
 * Wraps the C interface of ONNX Runtime so that tensors release themselves and library errors come
 * back as results. Library calls that return a status pass through `check`, which frees it and
 * yields success or the message. A tensor is made over caller memory with one shared memory
 * description, and is read back by asking first for its shape and element type and only then for
 * its data pointer. Each handle has a single owner, and moves pass it on.
 */
#include "speech/ort_value.h"

#include <memory>
#include <mutex>

namespace talvero::speech::ort {

namespace {

// The description of CPU memory that every caller buffer lives in; made once
// and kept, like the library itself.
util::Result<const OrtMemoryInfo*> cpu_memory_info(const OrtApiTable& api) {
  // The lock covers both the test and the assignment, so two first callers cannot each create a
  // description. A failed creation leaves `info` null, and the next call tries again.
  static std::mutex mutex;
  static OrtMemoryInfo* info = nullptr;
  std::lock_guard lock(mutex);
  if (!info) {
    constexpr int kDeviceAllocator = 0;
    constexpr int kDefaultMemory = 0;
    OrtMemoryInfo* created = nullptr;
    if (auto status = check(api, api.CreateCpuMemoryInfo(kDeviceAllocator, kDefaultMemory, &created));
        !status.ok()) {
      return util::fail(status.error());
    }
    info = created;
  }
  return info;
}

std::string element_type_name(ElementType type) {
  switch (type) {
    case ElementType::Float: return "float32";
    case ElementType::Int32: return "int32";
    case ElementType::Int64: return "int64";
    case ElementType::Bool: return "bool";
    default: return "element type " + std::to_string(static_cast<int>(type));
  }
}

struct ShapeInfoReleaser {
  const OrtApiTable* api;
  void operator()(OrtTensorTypeAndShapeInfo* info) const { api->ReleaseTensorTypeAndShapeInfo(info); }
};

}  // namespace

util::Status check(const OrtApiTable& api, OrtStatus* status) {
  if (!status) return {};
  // The text belongs to the status, so it is copied before the release.
  std::string message = api.GetErrorMessage(status);
  api.ReleaseStatus(status);
  return util::fail(std::move(message));
}

std::size_t element_count(std::span<const std::int64_t> dims) {
  // Starting from 1 gives a shape without dimensions one element, as a scalar has; [2, 3, 4] gives
  // 24.
  std::size_t count = 1;
  for (auto dim : dims) {
    if (dim <= 0) return 0;
    count *= static_cast<std::size_t>(dim);
  }
  return count;
}

std::string format_dims(std::span<const std::int64_t> dims) {
  std::string text = "[";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(dims[i]);
  }
  return text + "]";
}

// Clearing the source leaves one owner, so its destructor does not release the handle a second
// time.
Value::Value(Value&& other) noexcept : api_(other.api_), value_(other.value_) { other.value_ = nullptr; }

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // The old handle is released through its own table, before `api_` is replaced.
    if (value_) api_->ReleaseValue(value_);
    api_ = other.api_;
    value_ = other.value_;
    other.value_ = nullptr;
  }
  return *this;
}

Value::~Value() {
  if (value_) api_->ReleaseValue(value_);
}

util::Result<Value> Value::tensor_over_bytes(void* data, std::size_t bytes,
                                             const std::vector<std::int64_t>& shape, ElementType type) {
  auto runtime = onnx_runtime();
  if (!runtime.ok()) return util::fail(runtime.error());
  const OrtApiTable& api = runtime.value()->api;
  auto memory = cpu_memory_info(api);
  if (!memory.ok()) return util::fail(memory.error());
  OrtValue* value = nullptr;
  auto status = check(api, api.CreateTensorWithDataAsOrtValue(memory.value(), data, bytes, shape.data(),
                                                              shape.size(), static_cast<int>(type), &value));
  if (!status.ok()) return util::fail(status.error());
  return Value(&api, value);
}

util::Result<TensorShape> Value::shape() const {
  // An empty or moved-from value stops here; a default-constructed one has no `api_` to call
  // through either.
  if (!value_) return util::fail("No value");
  int is_tensor = 0;
  if (auto status = check(*api_, api_->IsTensor(value_, &is_tensor)); !status.ok()) {
    return util::fail(status.error());
  }
  if (!is_tensor) return util::fail("Value is not a tensor");
  OrtTensorTypeAndShapeInfo* raw_info = nullptr;
  if (auto status = check(*api_, api_->GetTensorTypeAndShape(value_, &raw_info)); !status.ok()) {
    return util::fail(status.error());
  }
  std::unique_ptr<OrtTensorTypeAndShapeInfo, ShapeInfoReleaser> info(raw_info, ShapeInfoReleaser{api_});
  int type = 0;
  std::size_t rank = 0;
  if (auto status = check(*api_, api_->GetTensorElementType(info.get(), &type)); !status.ok()) {
    return util::fail(status.error());
  }
  if (auto status = check(*api_, api_->GetDimensionsCount(info.get(), &rank)); !status.ok()) {
    return util::fail(status.error());
  }
  // The rank is read first because GetDimensions writes that many entries into the buffer it is
  // given.
  TensorShape shape{static_cast<ElementType>(type), std::vector<std::int64_t>(rank)};
  if (auto status = check(*api_, api_->GetDimensions(info.get(), shape.dims.data(), rank)); !status.ok()) {
    return util::fail(status.error());
  }
  return shape;
}

util::Result<std::pair<const void*, std::size_t>> Value::raw_data(ElementType wanted) const {
  auto described = shape();
  if (!described.ok()) return util::fail(described.error());
  // The caller casts the untyped pointer to its own element type, so a mismatch must end here:
  // int64 data read as float would give meaningless numbers.
  if (described.value().type != wanted) {
    return util::fail("Tensor holds " + element_type_name(described.value().type) + ", expected " +
                      element_type_name(wanted));
  }
  // Counted in elements, not bytes: float dims [1, 80] give 80, not 320.
  std::size_t count = element_count(described.value().dims);
  void* pointer = nullptr;
  if (auto status = check(*api_, api_->GetTensorMutableData(value_, &pointer)); !status.ok()) {
    return util::fail(status.error());
  }
  return std::pair<const void*, std::size_t>(pointer, count);
}

}  // namespace talvero::speech::ort
