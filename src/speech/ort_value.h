#pragma once
// Owned ONNX Runtime values: tensors over caller buffers, and the outputs a
// run hands back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "speech/ort_api.h"
#include "util/result.h"

namespace talvero::speech::ort {

// Turns a returned status into a result (null is success) and releases it.
util::Status check(const OrtApiTable& api, OrtStatus* status);

struct TensorShape {
  ElementType type = ElementType::Undefined;
  std::vector<std::int64_t> dims;
};

// Product of the dimensions (0 for any zero or negative dimension).
std::size_t element_count(std::span<const std::int64_t> dims);

// "[1, 8, -1]".
std::string format_dims(std::span<const std::int64_t> dims);

template <class T>
constexpr ElementType element_type_of();
template <>
constexpr ElementType element_type_of<float>() { return ElementType::Float; }
template <>
constexpr ElementType element_type_of<std::int32_t>() { return ElementType::Int32; }
template <>
constexpr ElementType element_type_of<std::int64_t>() { return ElementType::Int64; }

class Value {
 public:
  Value() = default;
  Value(const OrtApiTable* api, OrtValue* value) : api_(api), value_(value) {}
  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  // A tensor that reads `data` in place: the buffer must outlive the value.
  // An empty buffer is allowed when a dimension is 0.
  template <class T>
  static util::Result<Value> tensor_over(std::span<T> data, const std::vector<std::int64_t>& shape) {
    return tensor_over_bytes(data.data(), data.size_bytes(), shape, element_type_of<T>());
  }
  template <class T>
  static util::Result<Value> tensor_over(std::vector<T>& data, const std::vector<std::int64_t>& shape) {
    return tensor_over(std::span<T>(data), shape);
  }

  util::Result<TensorShape> shape() const;

  // The elements of a tensor of element type T, in storage order. A tensor
  // with no elements gives an empty span (the library reports null data).
  template <class T>
  util::Result<std::span<const T>> data() const {
    auto bytes = raw_data(element_type_of<T>());
    if (!bytes.ok()) return util::fail(bytes.error());
    const auto& [pointer, count] = bytes.value();
    if (!pointer || count == 0) return std::span<const T>();
    return std::span<const T>(static_cast<const T*>(pointer), count);
  }

  OrtValue* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  static util::Result<Value> tensor_over_bytes(void* data, std::size_t bytes,
                                               const std::vector<std::int64_t>& shape, ElementType type);
  util::Result<std::pair<const void*, std::size_t>> raw_data(ElementType wanted) const;

  const OrtApiTable* api_ = nullptr;
  OrtValue* value_ = nullptr;
};

}  // namespace talvero::speech::ort
