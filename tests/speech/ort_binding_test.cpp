/*
 * Checks the ONNX Runtime binding from finding the library to running a session. The library tests
 * cover the search list, the error when no candidate loads and a successful load. The session
 * tests open nemo128.onnx, wrap vectors as tensors, pass them to run() by name and read the
 * outputs with a typed accessor. Failures are expected as error results with exact texts, not as
 * exceptions or crashes. The thread test needs a process in which no session has been opened
 * before it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "speech/ort_api.h"
#include "speech/ort_session.h"
#include "speech_test_support.h"
#include "support/temp_home.h"

namespace talvero::speech::ort {
namespace {

TEST(OnnxRuntimeLibrary, MissingLibraryIsAnErrorNotACrash) {
  // One candidate is a full path and the other a bare name that the system's loader searches for,
  // so both ways of failing are covered. The error must list the path that was tried.
  auto loaded = load_onnx_runtime({"/nonexistent/talvero/libonnxruntime.so.1", "libonnxruntime-absent.so.1"});
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("ONNX Runtime library (libonnxruntime.so.1) could not be loaded"), std::string::npos)
      << loaded.error();
  EXPECT_NE(loaded.error().find("/nonexistent/talvero/libonnxruntime.so.1"), std::string::npos);
}

TEST(OnnxRuntimeLibrary, CandidatesStartNextToTheExecutableAndEndWithTheSoname) {
  auto candidates = onnx_runtime_candidates();
  // Must stop the test here, as the lines below index the list.
  ASSERT_GE(candidates.size(), 4u);
  EXPECT_EQ(candidates[0].filename(), "libonnxruntime.so.1");
  EXPECT_EQ(candidates[1].parent_path().filename(), "lib");
  EXPECT_EQ(candidates[2], TALVERO_ONNXRUNTIME_LIBRARY);
  // A bare name has no folder, so the loader searches its usual places; being last, it is used
  // only after the specific paths have failed.
  EXPECT_EQ(candidates.back(), "libonnxruntime.so.1");
}

TEST(OnnxRuntimeLibrary, LoadsTheRuntime) {
  auto runtime = onnx_runtime();
  ASSERT_TRUE(runtime.ok()) << runtime.error();
  EXPECT_FALSE(runtime.value()->version.empty());
}

class OrtSessionTest : public ::testing::Test {
 protected:
  Session open_preprocessor() {
    auto session = Session::open(testing::parakeet_models() / "nemo128.onnx", SessionSettings{});
    EXPECT_TRUE(session.ok()) << session.error();
    return std::move(session).value();
  }
};

TEST_F(OrtSessionTest, ReadsDeclaredInputsAndOutputs) {
  Session session = open_preprocessor();
  ASSERT_EQ(session.inputs().size(), 2u);
  const InputDeclaration* waveforms = session.find_input("waveforms");
  ASSERT_NE(waveforms, nullptr);
  EXPECT_EQ(waveforms->kind, OnnxType::Tensor);
  EXPECT_EQ(waveforms->element_type, ElementType::Float);
  // -1 marks a dimension left open by the model, here the number of samples.
  EXPECT_EQ(waveforms->dims, (std::vector<std::int64_t>{1, -1}));
  EXPECT_EQ(session.output_names(), (std::vector<std::string>{"features", "features_lens"}));
}

// An empty tensor goes in with no data at all, and an empty output comes back
// with a null data pointer: both must work.
TEST_F(OrtSessionTest, EmptyTensorsInAndOut) {
  Session session = open_preprocessor();
  std::vector<float> no_audio;
  std::vector<std::int64_t> lengths{0};
  // The shape has 1 x 0 = 0 elements, which matches the empty vector, and the length given below
  // is 0 as well.
  auto waveforms = Value::tensor_over(no_audio, {1, 0});
  ASSERT_TRUE(waveforms.ok()) << waveforms.error();
  auto lens = Value::tensor_over(lengths, {1});
  ASSERT_TRUE(lens.ok());
  const NamedInput inputs[] = {{"waveforms", waveforms.value()}, {"waveforms_lens", lens.value()}};
  // An unknown output name is passed over without an error, which is why three names give two
  // outputs.
  const std::string_view wanted[] = {"features", "features_lens", "not-an-output"};
  auto outputs = session.run(inputs, wanted);
  ASSERT_TRUE(outputs.ok()) << outputs.error();
  EXPECT_EQ(outputs.value().size(), 2u);
  auto features = outputs.value().find("features")->data<float>();
  ASSERT_TRUE(features.ok()) << features.error();
  EXPECT_TRUE(features.value().empty());
  // Reading with another element type is an error instead of a reinterpretation of the bytes.
  auto wrong_type = outputs.value().find("features")->data<std::int64_t>();
  EXPECT_FALSE(wrong_type.ok());
}

TEST_F(OrtSessionTest, EveryDeclaredInputMustBeSupplied) {
  Session session = open_preprocessor();
  std::vector<float> audio(1600, 0.0f);
  auto waveforms = Value::tensor_over(audio, {1, 1600});
  ASSERT_TRUE(waveforms.ok());
  // Only "waveforms" is given. The binding names the missing input itself, although the single
  // output asked for is "features".
  const NamedInput inputs[] = {{"waveforms", waveforms.value()}};
  const std::string_view wanted[] = {"features"};
  auto outputs = session.run(inputs, wanted);
  ASSERT_FALSE(outputs.ok());
  EXPECT_EQ(outputs.error(), "Model input 'waveforms_lens' was not supplied");
}

// Linux keeps one folder in /proc/self/task for each thread of the process, so counting them also
// finds threads started inside the library.
std::ptrdiff_t thread_count() {
  auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
}

// No thread of the runtime may outlive the sessions that use it: one left
// running reads the library's freed data while the process exits (the
// telemetry uploader did). CTest runs each test in a process of its own, so
// this session is the process's first.
TEST(OrtRuntimeThreads, NoneOutliveASessionThatRan) {
  // Counted before the first session is opened. The block below then ends the lives of the
  // session, tensors and outputs before the second count; moving any of them out would keep the
  // runtime's threads in it.
  const auto before = thread_count();
  {
    SessionSettings settings;
    // Parallel execution uses a further thread pool in the runtime, so more threads have to be
    // gone at the end.
    settings.execution_mode = ExecutionMode::Parallel;
    auto session = Session::open(testing::parakeet_models() / "nemo128.onnx", settings);
    ASSERT_TRUE(session.ok()) << session.error();
    std::vector<float> audio(1600, 0.1f);
    std::vector<std::int64_t> lengths{1600};
    auto waveforms = Value::tensor_over(audio, {1, 1600});
    auto lens = Value::tensor_over(lengths, {1});
    ASSERT_TRUE(waveforms.ok() && lens.ok());
    const NamedInput inputs[] = {{"waveforms", waveforms.value()}, {"waveforms_lens", lens.value()}};
    const std::string_view wanted[] = {"features"};
    auto outputs = session.value().run(inputs, wanted);
    ASSERT_TRUE(outputs.ok()) << outputs.error();
  }
  // Compared for equality, so the threads must already have ended when the session's destructor
  // returns, not some time later.
  EXPECT_EQ(thread_count(), before);
  EXPECT_FALSE(std::filesystem::exists(talvero::testing::temp_home() / ".cache" / "Microsoft"))
      << "the runtime keeps a telemetry store in the home folder";
}

// The library accepts any device policy number and then crashes when the
// session is created; the binding refuses it first.
TEST_F(OrtSessionTest, OutOfRangeDevicePolicyIsRefused) {
  SessionSettings settings;
  // The cast puts a number into the settings that none of the enum's names is needed for; open()
  // must answer with an error that repeats it.
  settings.device_policy = static_cast<EpDevicePolicy>(7);
  auto session = Session::open(testing::parakeet_models() / "nemo128.onnx", settings);
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error(), "Invalid execution provider device policy 7");
}

}  // namespace
}  // namespace talvero::speech::ort
