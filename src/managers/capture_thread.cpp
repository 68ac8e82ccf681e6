#include "managers/capture_thread.h"

#include <thread>

#include "managers/level_meter.h"
#include "managers/sample_path.h"
#include "util/guard.h"

namespace talvero::managers {

namespace {

using platform::AudioDevice;
using platform::InputConfig;
using platform::SampleFormat;

// The first input device of the layer's device list named `selected`.
std::shared_ptr<AudioDevice> find_named(platform::AudioHost& host, const std::string& selected) {
  auto devices = host.devices();
  if (!devices) return nullptr;
  for (auto& device : devices.value()) {
    // The name is compared first: probing a device's configurations is
    // the costly step on real hardware, and the first match is the same.
    auto name = device->name();
    if (!name || name.value() != selected) continue;
    auto ranges = device->supported_input_configs();
    if (ranges && !ranges.value().empty()) return device;
  }
  return nullptr;
}

// The device a start asks for from the layer's kept device list: the
// selected one, else the default input. `as_asked` is false when a selected
// name is not in the list (the default input stands in for it).
struct DeviceChoice {
  std::shared_ptr<AudioDevice> device;
  bool as_asked = false;
};

DeviceChoice choose_device(platform::AudioHost& host, const std::optional<std::string>& selected) {
  if (selected) {
    if (auto device = find_named(host, *selected)) return {device, true};
  }
  return {host.default_input_device(), !selected};
}

void start_level_meter(util::Receiver<Chunk> receiver, std::uint32_t sample_rate,
                       const CaptureEnvironment& environment) {
  try {
    std::thread([receiver = std::move(receiver), sample_rate, clock = environment.clock, emit = environment.emit,
                 overlay_exists = environment.overlay_exists]() mutable {
      (void)util::guarded("level meter", [&] {
        run_audio_visualizer(std::move(receiver), sample_rate, std::move(clock), std::move(emit),
                             std::move(overlay_exists));
      });
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the bars stay still; the recording itself is unaffected.
  }
}

}  // namespace

int format_preference(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return 4;
    case SampleFormat::I16: return 3;
    case SampleFormat::I32: return 2;
    case SampleFormat::U16: return 1;
    default: return 0;
  }
}

InputConfig choose_stream_config(const InputConfig& default_config,
                                 const util::Result<std::vector<platform::SupportedInputRange>>& ranges) {
  InputConfig config = default_config;
  if (!ranges) return config;
  const platform::SupportedInputRange* chosen = nullptr;
  for (const auto& range : ranges.value()) {
    if (range.min_rate > default_config.sample_rate || range.max_rate < default_config.sample_rate) continue;
    if (!chosen || format_preference(range.format) > format_preference(chosen->format)) chosen = &range;
  }
  if (chosen) {
    config.channels = chosen->channels;
    config.format = chosen->format;
  }
  return config;
}

namespace {

// Reads the chosen device's input configuration, starts the level meter and opens the stream.
util::Result<OpenedStream> open_device_stream(AudioDevice& device, const CaptureCells& cells,
                                              const CaptureEnvironment& environment,
                                              platform::AnswerDeadline deadline) {
  std::optional<std::string> device_name;
  if (auto name = device.name()) device_name = name.value();

  auto default_config = device.default_input_config();
  if (!default_config) return util::fail("Failed to read microphone default config: " + default_config.error());
  InputConfig config = choose_stream_config(default_config.value(), device.supported_input_configs());

  if (!is_capturable_format(config.format))
    return util::fail("Unsupported microphone sample format: " + std::string(platform::sample_format_name(config.format)));
  // The down-mix divides by the channel count.
  if (config.channels == 0)
    return util::fail("Failed to build microphone input stream: " + platform::audio_error::stream_config_not_supported());

  auto [meter_sender, meter_receiver] = util::make_channel<Chunk>(kLevelMeterQueueChunks);
  start_level_meter(std::move(meter_receiver), config.sample_rate, environment);

  auto state = std::make_shared<InputCallbackState>();
  state->is_recording = cells.is_recording;
  state->level = cells.level;
  state->samples = cells.samples;
  state->channels = config.channels;
  state->level_meter_sender = std::move(meter_sender);
  state->clock = environment.clock;
  state->last_speech_check = environment.clock->steady_now();
  state->emit = environment.emit;

  SampleFormat format = config.format;
  auto on_data = [state, format](const void* samples, std::size_t count) {
    on_input_data(*state, format, samples, count);
  };
  // The layer reports a stream that has ended: the level and the meter's
  // bars fall to silence, since no more buffers will come to lower them.
  auto on_error = [emit = environment.emit, level = cells.level,
                   meter = state->level_meter_sender](const std::string& text) mutable {
    on_stream_error(emit, text);
    level->store(0.0f);
    (void)meter.try_send(Chunk{});
  };
  state.reset();  // the callbacks own it now: dropping them closes the meter queue

  auto stream = device.build_input_stream(config, std::move(on_data), std::move(on_error), deadline);
  if (!stream) return util::fail("Failed to build microphone input stream: " + stream.error());
  auto played = stream.value()->play(deadline);
  if (!played) return util::fail("Failed to start microphone stream: " + played.error());
  return OpenedStream{std::move(stream.value()), config.sample_rate, std::move(device_name)};
}

}  // namespace

util::Result<OpenedStream> open_input_stream(const std::optional<std::string>& selected_microphone,
                                             const CaptureCells& cells, const CaptureEnvironment& environment,
                                             platform::AnswerDeadline deadline) {
  if (!environment.audio_host) return util::fail("No input device found");
  platform::AudioHost& host = *environment.audio_host;
  // The kept device list answers at once (a fresh one costs tens of
  // milliseconds, paid by the press that starts the recording). It is asked
  // for afresh, once per start, when the layer reports a change since it was
  // taken (a new default input, a microphone plugged in or out), when it
  // lacks the device this start asks for (a sound server that was not
  // running when it was taken, a change the layer does not report) or when
  // that device fails to open (unplugged since, or its server restarted).
  bool refreshed = false;
  auto choose_afresh = [&] {
    host.refresh_devices(deadline);
    refreshed = true;
    return choose_device(host, selected_microphone);
  };
  DeviceChoice choice = host.devices_changed() ? choose_afresh() : choose_device(host, selected_microphone);
  if (!refreshed && (!choice.device || !choice.as_asked)) choice = choose_afresh();
  if (!choice.device) return util::fail("No input device found");
  auto opened = open_device_stream(*choice.device, cells, environment, deadline);
  if (opened || refreshed || std::chrono::steady_clock::now() >= deadline) return opened;
  choice = choose_afresh();
  if (!choice.device) return util::fail("No input device found");
  return open_device_stream(*choice.device, cells, environment, deadline);
}

void capture_thread_main(CaptureThreadInputs inputs) {
  auto opened = open_input_stream(inputs.selected_microphone, inputs.cells, inputs.environment, inputs.deadline);
  if (!opened) {
    (void)inputs.start_result.send(StartResult(util::fail(opened.error())));
    return;
  }
  (void)inputs.start_result.send(StartResult(CaptureStarted{opened.value().sample_rate, opened.value().device_name}));
  inputs.start_result.reset();
  (void)inputs.stop.recv();  // a stop message, or the sender dropped
  opened.value().stream.reset();
}

}  // namespace talvero::managers
