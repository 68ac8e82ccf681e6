#pragma once
// The ONNX Runtime C function table, loaded at run time with dlopen.
//
// The library exports one entry point, `OrtGetApiBase`, which hands out a
// table of C function pointers. We never include the library's header: the
// slots we call are declared here by number with their parameter lists.
// Handles are opaque pointers; every call that can fail returns a status
// pointer that is null on success.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace talvero::speech::ort {

// Opaque handle types of the library.
struct OrtStatus;
struct OrtEnv;
struct OrtSessionOptions;
struct OrtSession;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtRunOptions;

// Element types (the same numbers as the ONNX file format).
enum class ElementType : int { Undefined = 0, Float = 1, Int32 = 6, Int64 = 7, Bool = 9 };

// The kinds of value a model input or output can declare.
enum class OnnxType : int {
  Unknown = 0, Tensor = 1, Sequence = 2, Map = 3, Opaque = 4, SparseTensor = 5, Optional = 6
};

// Execution-provider device policies. The library accepts any number for the
// setter, but a value outside this range crashes the later CreateSession.
enum class EpDevicePolicy : int {
  Default = 0, PreferCpu = 1, PreferNpu = 2, PreferGpu = 3,
  MaxPerformance = 4, MaxEfficiency = 5, MinOverallPower = 6
};
inline bool is_valid_ep_device_policy(int value) { return value >= 0 && value <= 6; }

enum class GraphOptimizationLevel : int {
  DisableAll = 0, EnableBasic = 1, EnableExtended = 2, EnableLayout = 3, EnableAll = 99
};
enum class ExecutionMode : int { Sequential = 0, Parallel = 1 };
enum class LoggingLevel : int { Verbose = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

// Typed views of the table slots we use.
struct OrtApiTable {
  int (*GetErrorCode)(const OrtStatus*);                                            // 1
  const char* (*GetErrorMessage)(const OrtStatus*);                                 // 2
  OrtStatus* (*CreateEnv)(int level, const char* log_id, OrtEnv** out);             // 3
  OrtStatus* (*CreateSession)(const OrtEnv*, const char* path, const OrtSessionOptions*,
                              OrtSession** out);                                    // 7
  OrtStatus* (*Run)(OrtSession*, const OrtRunOptions*, const char* const* input_names,
                    const OrtValue* const* inputs, std::size_t input_count,
                    const char* const* output_names, std::size_t output_count,
                    OrtValue** outputs);                                            // 9
  OrtStatus* (*CreateSessionOptions)(OrtSessionOptions** out);                      // 10
  OrtStatus* (*SetSessionExecutionMode)(OrtSessionOptions*, int mode);              // 13
  OrtStatus* (*SetSessionGraphOptimizationLevel)(OrtSessionOptions*, int level);    // 23
  OrtStatus* (*SessionGetInputCount)(const OrtSession*, std::size_t* out);          // 30
  OrtStatus* (*SessionGetOutputCount)(const OrtSession*, std::size_t* out);         // 31
  OrtStatus* (*SessionGetInputTypeInfo)(const OrtSession*, std::size_t index,
                                        OrtTypeInfo** out);                         // 33
  OrtStatus* (*SessionGetInputName)(const OrtSession*, std::size_t index, OrtAllocator*,
                                    char** out);                                    // 36
  OrtStatus* (*SessionGetOutputName)(const OrtSession*, std::size_t index, OrtAllocator*,
                                     char** out);                                   // 37
  OrtStatus* (*CreateTensorWithDataAsOrtValue)(const OrtMemoryInfo*, void* data,
                                               std::size_t byte_length, const std::int64_t* shape,
                                               std::size_t shape_length, int element_type,
                                               OrtValue** out);                     // 49
  OrtStatus* (*IsTensor)(const OrtValue*, int* out);                                // 50
  OrtStatus* (*GetTensorMutableData)(OrtValue*, void** out);                        // 51
  OrtStatus* (*CastTypeInfoToTensorInfo)(const OrtTypeInfo*,
                                         const OrtTensorTypeAndShapeInfo** out);    // 55
  OrtStatus* (*GetOnnxTypeFromTypeInfo)(const OrtTypeInfo*, int* out);              // 56
  OrtStatus* (*GetTensorElementType)(const OrtTensorTypeAndShapeInfo*, int* out);   // 60
  OrtStatus* (*GetDimensionsCount)(const OrtTensorTypeAndShapeInfo*, std::size_t* out);  // 61
  OrtStatus* (*GetDimensions)(const OrtTensorTypeAndShapeInfo*, std::int64_t* dims,
                              std::size_t count);                                   // 62
  OrtStatus* (*GetTensorTypeAndShape)(const OrtValue*, OrtTensorTypeAndShapeInfo** out);  // 65
  OrtStatus* (*CreateCpuMemoryInfo)(int allocator_type, int mem_type,
                                    OrtMemoryInfo** out);                           // 69
  OrtStatus* (*AllocatorFree)(OrtAllocator*, void* pointer);                        // 76
  OrtStatus* (*GetAllocatorWithDefaultOptions)(OrtAllocator** out);                 // 78
  void (*ReleaseEnv)(OrtEnv*);                                                      // 92
  void (*ReleaseStatus)(OrtStatus*);                                                // 93
  void (*ReleaseMemoryInfo)(OrtMemoryInfo*);                                        // 94
  void (*ReleaseSession)(OrtSession*);                                              // 95
  void (*ReleaseValue)(OrtValue*);                                                  // 96
  void (*ReleaseTypeInfo)(OrtTypeInfo*);                                            // 98
  void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo*);                // 99
  void (*ReleaseSessionOptions)(OrtSessionOptions*);                                // 100
  OrtStatus* (*SessionOptionsSetEpSelectionPolicy)(OrtSessionOptions*, int policy);  // 305
};

// A loaded library: where it came from, its version text and its table.
struct OnnxRuntime {
  std::filesystem::path path;
  std::string version;
  OrtApiTable api;
};

// The places the library is looked for, in order: next to the executable,
// `../third_party/onnxruntime/lib` beside the executable's folder, the file
// named by TALVERO_ONNXRUNTIME_PATH when that is set, and finally the plain
// soname through the dynamic loader's own search.
std::vector<std::filesystem::path> onnx_runtime_candidates();

// Loads the first candidate that opens. The failure text names every
// candidate tried. A library that loads is never unloaded.
util::Result<OnnxRuntime> load_onnx_runtime(const std::vector<std::filesystem::path>& candidates);

// The process-wide runtime, loaded on first use from `onnx_runtime_candidates()`.
// A failed load is retried on the next call.
util::Result<const OnnxRuntime*> onnx_runtime();

}  // namespace talvero::speech::ort
