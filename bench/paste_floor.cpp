// The least work that turns a held key's release into text in another
// process's field, in a process of its own, each step by its shortest route:
// XInput2 raw key events notice the press and the release of the key; the
// press starts a PortAudio capture of the default input (the device, channel
// count, rate and sample format the application uses); the release stops it,
// the samples are encoded as 16-bit mono WAV and sent as the same multipart
// POST to the same backend; the answer's text is put on the CLIPBOARD, owned
// by this process, and Ctrl+V is posted through XTest.
//
// Usage: paste_floor KEYCODE URL BEARER_TOKEN FILE_NAME CONTENT_TYPE [NAME VALUE]...
// (the upload's file part, then its text parts). Prints "ready" once it
// listens, "recording" at the first captured block and "pasted" after the
// keys; then it serves the clipboard until it is ended.

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <curl/curl.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr unsigned kLeftControl = 37;
constexpr unsigned kV = 55;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

struct Capture {
  std::mutex mutex;
  std::vector<float> mono;
  int channels = 1;
  std::atomic<bool> started{false};
};

int on_audio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
             void* data) {
  auto* capture = static_cast<Capture*>(data);
  const auto* samples = static_cast<const float*>(input);
  std::lock_guard lock(capture->mutex);
  for (unsigned long frame = 0; frame < frames; ++frame) {
    float sum = 0;
    for (int channel = 0; channel < capture->channels; ++channel) sum += samples[frame * capture->channels + channel];
    capture->mono.push_back(sum / static_cast<float>(capture->channels));
  }
  if (!capture->started.exchange(true)) std::puts("recording"), std::fflush(stdout);
  return paContinue;
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string wav_bytes(const std::vector<float>& mono, std::uint32_t rate) {
  std::string out = "RIFF";
  const auto data_size = static_cast<std::uint32_t>(mono.size() * 2);
  put_le(out, 36 + data_size, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);
  put_le(out, 1, 2);
  put_le(out, rate, 4);
  put_le(out, rate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, data_size, 4);
  for (float sample : mono) {
    const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(clamped * 32767.0f)), 2);
  }
  return out;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The POST of the application's upload with this recording; the answer's text.
std::string upload(char** argv, int argc, const std::string& wav) {
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  std::unique_ptr<curl_mime, MimeFree> form(curl_mime_init(curl.get()));
  curl_mimepart* file = curl_mime_addpart(form.get());
  curl_mime_name(file, "file");
  curl_mime_data(file, wav.data(), wav.size());
  curl_mime_filename(file, argv[4]);
  curl_mime_type(file, argv[5]);
  for (int i = 6; i + 1 < argc; i += 2) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, argv[i]);
    curl_mime_data(part, argv[i + 1], CURL_ZERO_TERMINATED);
  }
  const std::string bearer = std::string("Authorization: Bearer ") + argv[3];
  curl_slist* headers = curl_slist_append(nullptr, bearer.c_str());
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, argv[2]);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode sent = curl_easy_perform(curl.get());
  curl_slist_free_all(headers);
  if (sent != CURLE_OK) return {};
  auto answer = nlohmann::json::parse(body, nullptr, false);
  return answer.is_object() && answer.contains("text") && answer["text"].is_string()
             ? answer["text"].get<std::string>()
             : std::string();
}

// Waits for the raw press (`press`) or release of `keycode`.
void wait_for_key(Display* display, int xi_opcode, unsigned keycode, bool press) {
  const int wanted = press ? XI_RawKeyPress : XI_RawKeyRelease;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != xi_opcode || !XGetEventData(display, cookie)) continue;
    const bool match =
        cookie->evtype == wanted && static_cast<unsigned>(static_cast<XIRawEvent*>(cookie->data)->detail) == keycode;
    XFreeEventData(display, cookie);
    if (match) return;
  }
}

// Answers one request for the CLIPBOARD's text or its targets.
void serve(Display* display, const XSelectionRequestEvent& request, const std::string& text) {
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = request.property == None ? request.target : request.property;
  if (request.target == targets) {
    const Atom offered[] = {targets, utf8, XA_STRING};
    XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 3);
  } else if (request.target == utf8 || request.target == XA_STRING) {
    XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  } else {
    reply.property = None;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 6) % 2 != 0) {
    std::fprintf(stderr, "usage: paste_floor KEYCODE URL BEARER_TOKEN FILE_NAME CONTENT_TYPE [NAME VALUE]...\n");
    return 2;
  }
  const auto keycode = static_cast<unsigned>(std::atoi(argv[1]));
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  int xi_opcode = 0, event = 0, error = 0;
  if (!display || !XQueryExtension(display.get(), "XInputExtension", &xi_opcode, &event, &error)) return 1;
  const Window root = DefaultRootWindow(display.get());
  unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(mask_bits, XI_RawKeyPress);
  XISetMask(mask_bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, sizeof mask_bits, mask_bits};
  XISelectEvents(display.get(), root, &mask, 1);
  const Window owner = XCreateSimpleWindow(display.get(), root, 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display.get(), "CLIPBOARD", False);
  XSync(display.get(), False);
  if (Pa_Initialize() != paNoError) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);

  const PaDeviceIndex device = Pa_GetDefaultInputDevice();
  const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
  if (!info) return 1;
  Capture capture;
  capture.channels = std::min(info->maxInputChannels, 2);
  const auto rate = static_cast<std::uint32_t>(info->defaultSampleRate);
  PaStreamParameters input{device, capture.channels, paFloat32, info->defaultLowInputLatency, nullptr};
  std::puts("ready");
  std::fflush(stdout);

  wait_for_key(display.get(), xi_opcode, keycode, true);
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, &input, nullptr, rate, paFramesPerBufferUnspecified, paNoFlag, on_audio, &capture) !=
          paNoError ||
      Pa_StartStream(stream) != paNoError) {
    return 1;
  }
  wait_for_key(display.get(), xi_opcode, keycode, false);
  Pa_StopStream(stream);
  Pa_CloseStream(stream);
  const std::string text = upload(argv, argc, wav_bytes(capture.mono, rate));
  if (text.empty()) return 1;
  const std::string pasted = text + " ";
  XSetSelectionOwner(display.get(), clipboard, owner, CurrentTime);
  XTestFakeKeyEvent(display.get(), kLeftControl, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), kV, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), kV, False, CurrentTime);
  XTestFakeKeyEvent(display.get(), kLeftControl, False, CurrentTime);
  XFlush(display.get());
  std::puts("pasted");
  std::fflush(stdout);
  for (;;) {
    XEvent request;
    XNextEvent(display.get(), &request);
    if (request.type == SelectionRequest) serve(display.get(), request.xselectionrequest, pasted);
  }
}
