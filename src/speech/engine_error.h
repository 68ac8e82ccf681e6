#pragma once
// The error of every engine operation, and a value-or-error result for it.

#include <filesystem>
#include <string>
#include <utility>

#include "util/expected.h"

namespace talvero::speech {

class EngineError {
 public:
  enum class Kind { ModelNotFound, Inference, Config, Io };

  static EngineError model_not_found(const std::filesystem::path& path) {
    return {Kind::ModelNotFound, path.string()};
  }
  static EngineError inference(std::string text) { return {Kind::Inference, std::move(text)}; }
  static EngineError config(std::string text) { return {Kind::Config, std::move(text)}; }
  // `text` is the system's own error text ("No such file or directory (os error 2)").
  static EngineError io(std::string text) { return {Kind::Io, std::move(text)}; }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // "model not found: {}", "inference error: {}", "config error: {}", or the
  // system text alone for input/output errors.
  std::string display() const;

 private:
  EngineError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

template <class T>
using EngineResult = util::Expected<T, EngineError>;

}  // namespace talvero::speech
