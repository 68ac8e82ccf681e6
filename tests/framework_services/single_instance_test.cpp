#include "framework/services/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "support/temp_home.h"
#include "util/channel.h"
#include "util/file_io.h"

namespace talvero::framework {
namespace {

using namespace std::chrono_literals;

// Runs the callback where it is posted (the accept thread): no app needed.
util::Status run_at_once(const AppHandle&, std::function<void()> task) {
  task();
  return {};
}

UniqueFd connect_to(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// Leaves a socket file with no listener behind, as a crashed instance would.
void make_dead_socket(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    auto [sender, receiver] = util::make_channel<Handover>();
    sender_ = std::move(sender);
    received_ = std::make_unique<util::Receiver<Handover>>(std::move(receiver));
  }

  std::unique_ptr<SingleInstance> make_instance() {
    auto on_second = [sender = sender_](AppHandle, std::vector<std::string> args, std::string cwd) mutable {
      sender.send(Handover{std::move(args), std::move(cwd)});
    };
    return std::make_unique<SingleInstance>(socket_, on_second, run_at_once);
  }

  std::optional<Handover> next_handover() { return received_->recv_for(10s); }

  std::filesystem::path socket_ = testing::make_temp_dir("single-instance") / "app_si.sock";
  util::Sender<Handover> sender_;
  std::unique_ptr<util::Receiver<Handover>> received_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverItsArgumentsAndFolder) {
  auto first = make_instance();
  ASSERT_TRUE(first->init(AppHandle{}).ok());
  EXPECT_FALSE(first->handed_over());

  struct stat info {};
  ASSERT_EQ(::lstat(socket_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u) << "the socket must be reachable by its owner only";

  auto second = make_instance();
  auto status = second->init(AppHandle{});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(second->handed_over());

  auto handover = next_handover();
  ASSERT_TRUE(handover.has_value());
  EXPECT_EQ(handover->args, current_launch().args);
  EXPECT_FALSE(handover->args.empty());
  EXPECT_EQ(handover->cwd, std::filesystem::current_path().string());
}

TEST_F(SingleInstanceTest, CleanupStopsListeningAndRemovesTheSocket) {
  auto first = make_instance();
  ASSERT_TRUE(first->init(AppHandle{}).ok());
  first->cleanup();
  EXPECT_FALSE(std::filesystem::exists(socket_));
  EXPECT_FALSE(connect_to(socket_).valid());

  auto next = make_instance();
  ASSERT_TRUE(next->init(AppHandle{}).ok());
  EXPECT_FALSE(next->handed_over());
}

TEST_F(SingleInstanceTest, StaleSocketOfOurUserIsReplaced) {
  make_dead_socket(socket_);
  auto first = make_instance();
  auto status = first->init(AppHandle{});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_FALSE(first->handed_over());

  auto second = make_instance();
  ASSERT_TRUE(second->init(AppHandle{}).ok());
  EXPECT_TRUE(second->handed_over());
  EXPECT_TRUE(next_handover().has_value());
}

TEST_F(SingleInstanceTest, FileThatIsNotASocketIsLeftInPlace) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"regular file", [](const auto& path) { std::ofstream(path) << "keep me"; }},
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); }},
      {"dangling link", [](const auto& path) { std::filesystem::create_symlink("/nonexistent-target", path); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(socket_);
    c.make(socket_);
    auto status = make_instance()->init(AppHandle{});
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.error().find("is not a socket"), std::string::npos) << status.error();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket_))) << c.what;
  }
  std::filesystem::remove_all(socket_);
  std::ofstream(socket_) << "keep me";
  ASSERT_FALSE(make_instance()->init(AppHandle{}).ok());
  EXPECT_EQ(util::read_file(socket_).value(), "keep me");
}

TEST_F(SingleInstanceTest, BadMessagesAreDroppedAndTheNextLaunchStillArrives) {
  auto first = make_instance();
  ASSERT_TRUE(first->init(AppHandle{}).ok());

  auto with_header = [](std::string json) {
    auto size = static_cast<std::uint32_t>(json.size());
    std::string out{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return out + json;
  };
  const std::string bad_messages[] = {
      std::string("\x00\x01\x00\x01", 4) + std::string(70000, 'a'),  // over 64 KiB announced
      with_header("not json"),
      with_header(R"({"args":"x","cwd":"/"})"),
      with_header(R"({"args":["a",1],"cwd":"/"})"),
      with_header(R"({"args":[]})"),
      std::string("\x00\x00\x00\x20{\"args\":", 12),  // ends early
      std::string("\x00", 1),
  };
  for (const auto& message : bad_messages) {
    UniqueFd client = connect_to(socket_);
    ASSERT_TRUE(client.valid());
    ASSERT_GE(::send(client.get(), message.data(), message.size(), MSG_NOSIGNAL), 0);
  }

  auto second = make_instance();
  ASSERT_TRUE(second->init(AppHandle{}).ok());
  ASSERT_TRUE(second->handed_over());
  auto handover = next_handover();
  ASSERT_TRUE(handover.has_value());
  EXPECT_EQ(handover->args, current_launch().args);
  // Connections are served in order, so every bad one was handled before.
  EXPECT_FALSE(received_->try_recv().has_value());
}

TEST(CheckPeerUid, AcceptsOurUserAndRefusesAnother) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd a(fds[0]);
  UniqueFd b(fds[1]);
  EXPECT_TRUE(check_peer_uid(a.get(), ::getuid()).ok());
  auto refused = check_peer_uid(a.get(), ::getuid() + 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("user id"), std::string::npos);
}

TEST(SingleInstanceSocketPath, MadeFromTheIdentifier) {
  EXPECT_EQ(single_instance_socket_path("com.talverohq.desktop"), "/tmp/com_talverohq_desktop_si.sock");
  EXPECT_EQ(single_instance_socket_path("org.my-app"), "/tmp/org_my_app_si.sock");
}

TEST(HandoverMessage, RoundTripsAndRefusesOversizedArguments) {
  auto encoded = encode_handover({{"talvero", "--flag", "caf\xc3\xa9"}, "/home/u"});
  ASSERT_TRUE(encoded.ok());
  unsigned char header[kHandoverHeaderSize];
  std::memcpy(header, encoded.value().data(), kHandoverHeaderSize);
  EXPECT_EQ(handover_length(header), encoded.value().size() - kHandoverHeaderSize);
  auto decoded = decode_handover(std::string_view(encoded.value()).substr(kHandoverHeaderSize));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().args, (std::vector<std::string>{"talvero", "--flag", "caf\xc3\xa9"}));
  EXPECT_EQ(decoded.value().cwd, "/home/u");

  EXPECT_FALSE(encode_handover({{std::string(kMaxHandoverSize, 'x')}, "/"}).ok());
}

}  // namespace
}  // namespace talvero::framework
