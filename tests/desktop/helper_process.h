#pragma once
// A helper program run as a separate process by a desktop test: its
// standard output is read line by line on the main loop, lines can be sent
// to its standard input, and closing that input (or the end of the test)
// ends it.

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::framework::gtk::testing {

class HelperProcess {
 public:
  HelperProcess() = default;
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // `arguments[0]` is the program's path.
  bool start(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                  &input_, &output, nullptr, nullptr)) {
      return false;
    }
    channel_ = g_io_channel_unix_new(output);
    g_io_channel_set_close_on_unref(channel_, TRUE);
    watch_ = g_io_add_watch(channel_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_output, this);
    return true;
  }
  ~HelperProcess() {
    if (watch_) g_source_remove(watch_);
    if (channel_) g_io_channel_unref(channel_);
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }
  void send(std::string_view line) {
    std::string out = std::string(line) + "\n";
    (void)!write(input_, out.data(), out.size());
  }
  bool saw(std::string_view line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
  std::string lines() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all;
  }

 private:
  static gboolean on_output(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* self = static_cast<HelperProcess*>(data);
    gchar* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
      g_free(line);
      self->watch_ = 0;
      return FALSE;
    }
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    self->lines_.push_back(std::move(text));
    return TRUE;
  }

  GPid pid_ = 0;
  int input_ = -1;
  GIOChannel* channel_ = nullptr;
  guint watch_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace talvero::framework::gtk::testing
