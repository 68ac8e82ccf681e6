/*
 * Tests the service that lets one process listen on a Unix socket while a later launch hands its
 * arguments and folder over to it, together with the message format, the peer check, the socket
 * path and the file lock. The fixture's instances share one socket path: init makes an instance
 * the listener, hands over to a running one, or fails. The order of the init calls therefore
 * decides the roles. The listener's callback puts each hand-over into a channel, which the test
 * thread reads with a time limit.
 */
#include "framework/services/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <latch>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/services/file_lock.h"
#include "framework/test_app.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "util/channel.h"
#include "util/file_io.h"
#include "util/unique_fd.h"

namespace talvero::framework {
namespace {

using namespace std::chrono_literals;
using util::UniqueFd;

// Runs the callback where it is posted (the accept thread): no app needed.
util::Status run_at_once(const AppHandle&, std::function<void()> task) {
  task();
  return {};
}

// Answers an invalid descriptor when the connection fails, so callers test valid(). snprintf keeps
// the path inside sun_path and ends it with a zero, but cuts a longer one short, so on Linux test
// paths have to stay below 108 bytes.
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
  // bind creates the file, and closing the descriptor on return leaves it there. As listen was
  // never called, a later connect is refused. A failed assertion ends this helper only, not the
  // test that called it.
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
    // The callback owns a copy of the sender and refers to nothing in the fixture, so it can run
    // on the accept thread.
    auto on_second = [sender = sender_](AppHandle, std::vector<std::string> args, std::string cwd) mutable {
      sender.send(Handover{std::move(args), std::move(cwd)});
    };
    // As run_at_once ignores its handle, the tests can pass an empty AppHandle to init.
    return std::make_unique<SingleInstance>(socket_, on_second, run_at_once);
  }

  // Answers nullopt after ten seconds, so a lost hand-over fails a test instead of hanging it.
  std::optional<Handover> next_handover() { return received_->recv_for(10s); }

  // Shared by the instances of a test, which is how they find one another.
  std::filesystem::path socket_ = talvero::testing::make_temp_dir("single-instance") / "app_si.sock";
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
  // init answers ok in both roles; only handed_over() tells a launch that another instance has
  // taken its arguments.
  auto status = second->init(AppHandle{});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(second->handed_over());

  auto handover = next_handover();
  ASSERT_TRUE(handover.has_value());
  // Both launches live in this process, so what arrives must equal the process's own arguments and
  // current folder.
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

  // With the file gone the path is free, so the next launch has to become a listener and not look
  // for one.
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

  // A second launch shows that the replaced socket really accepts connections, not just that init
  // reported success.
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
    // Clears what the previous case left, be it a file, a folder or a link; a link is removed
    // itself, not its target.
    std::filesystem::remove_all(socket_);
    c.make(socket_);
    auto status = make_instance()->init(AppHandle{});
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.error().find("is not a socket"), std::string::npos) << status.error();
    // symlink_status looks at the link itself. A plain exists(socket_) would follow the dangling
    // link and answer false although the link is still there.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket_))) << c.what;
  }
  // Existence alone would not show a file that was emptied or written anew, so the contents are
  // compared as well.
  std::filesystem::remove_all(socket_);
  std::ofstream(socket_) << "keep me";
  ASSERT_FALSE(make_instance()->init(AppHandle{}).ok());
  EXPECT_EQ(util::read_file(socket_).value(), "keep me");
}

TEST_F(SingleInstanceTest, BadMessagesAreDroppedAndTheNextLaunchStillArrives) {
  auto first = make_instance();
  ASSERT_TRUE(first->init(AppHandle{}).ok());

  // Puts the length in front as four bytes, highest first: a JSON text of 300 bytes gets 00 00 01
  // 2c.
  auto with_header = [](std::string json) {
    auto size = static_cast<std::uint32_t>(json.size());
    std::string out{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return out + json;
  };
  // Each message breaks the format in its own way: 0x00010001 announces 65537 bytes, one more than
  // 64 KiB; then come text that is no JSON, args that are no list, an argument that is no string,
  // a missing cwd, 8 of 32 announced bytes, and a quarter of a header. The explicit lengths keep
  // the zero bytes, at which a plain literal would end.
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
    // The client closes at the end of each pass, so a message that is too short meets the end of
    // the stream instead of leaving the reader waiting.
    UniqueFd client = connect_to(socket_);
    ASSERT_TRUE(client.valid());
    // MSG_NOSIGNAL turns a write to a socket the listener has closed into an error; SIGPIPE would
    // otherwise end the whole test program.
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

// Two launches at the same moment, with no socket file or with a dead one
// left behind: exactly one listens and the other hands over to it. Never two
// listeners, never a launch that fails with "Address already in use".
TEST_F(SingleInstanceTest, LaunchesStartedTogetherGiveOneListenerAndOneHandover) {
  for (int round = 0; round < 300; ++round) {
    // Even rounds start without a socket file, odd ones with a dead one, so each case gets 150
    // tries at a race that depends on timing.
    if (round % 2 == 1) make_dead_socket(socket_);
    auto a = make_instance();
    auto b = make_instance();
    util::Status status_a;
    util::Status status_b;
    {
      // Holds both threads until each has arrived, so the two init calls overlap as closely as
      // possible. The threads join at the closing brace, before the statuses are read and before
      // the latch, declared ahead of them, is destroyed.
      std::latch go(2);
      std::jthread launch_a([&] {
        go.arrive_and_wait();
        status_a = a->init(AppHandle{});
      });
      std::jthread launch_b([&] {
        go.arrive_and_wait();
        status_b = b->init(AppHandle{});
      });
    }
    ASSERT_TRUE(status_a.ok()) << "round " << round << ": " << status_a.error();
    ASSERT_TRUE(status_b.ok()) << "round " << round << ": " << status_b.error();
    // Equal answers would mean two listeners or two hand-overs.
    ASSERT_NE(a->handed_over(), b->handed_over()) << "round " << round;
    ASSERT_TRUE(next_handover().has_value()) << "round " << round;
    // The listener is the one that did not hand over. Its cleanup has to remove the file, or bind
    // in make_dead_socket would fail in the next round.
    auto& listener = a->handed_over() ? b : a;
    listener->cleanup();
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket_))) << "round " << round;
  }
  EXPECT_FALSE(received_->try_recv().has_value());
}

// Connections that send nothing (or half a header) must not hold up a second
// launch: its hand-over arrives while they are all still open.
TEST_F(SingleInstanceTest, IdleConnectionsDoNotHoldUpAHandover) {
  auto first = make_instance();
  ASSERT_TRUE(first->init(AppHandle{}).ok());
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(connect_to(socket_));
  idle.push_back(connect_to(socket_));
  ASSERT_EQ(::send(idle.back().get(), "\0\0", 2, MSG_NOSIGNAL), 2);

  auto second = make_instance();
  ASSERT_TRUE(second->init(AppHandle{}).ok());
  ASSERT_TRUE(second->handed_over());
  ASSERT_TRUE(next_handover().has_value());

  for (const auto& connection : idle) {
    ASSERT_TRUE(connection.valid());
    char byte = 0;
    // Still open on the running instance's side: nothing to read, no end of stream.
    EXPECT_EQ(::recv(connection.get(), &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
}

// The service is owned by the application, so it must not keep it alive: a
// managed state is freed once the application is.
TEST_F(SingleInstanceTest, ApplicationIsFreedAfterRunWithTheServiceRegistered) {
  auto state = std::make_shared<int>(7);
  std::weak_ptr<int> watched = state;
  auto [sender, receiver] = util::make_channel<bool>();
  {
    testing::TestApp test;
    // Moved, not copied: a reference left in this test would keep `watched` from expiring whatever
    // the application did.
    test.builder.manage(std::move(state));
    // No runner is passed, unlike in make_instance, so the default one has to bring the callback
    // from the accept thread to the main thread. The callback checks that itself and sends the
    // result as a bool.
    test.builder.service(std::make_unique<SingleInstance>(
        socket_, [sender = sender](AppHandle app, std::vector<std::string>, std::string) mutable {
          sender.send(app && app.is_main_thread() && app.state<int>() != nullptr);
        }));
    test.start();
    // This instance only hands over, so its own callback does not run and the answer comes from
    // the application's service.
    auto second = make_instance();
    ASSERT_TRUE(second->init(AppHandle{}).ok());
    ASSERT_TRUE(second->handed_over());
    EXPECT_EQ(receiver.recv_for(10s), std::optional<bool>(true)) << "the callback gets the live application on its main thread";
    EXPECT_EQ(test.stop(0), 0);
  }
  // The block has ended the loop and destroyed the TestApp with its builder, so a remaining owner
  // could only be something that still holds the application or its state.
  EXPECT_TRUE(watched.expired());
}

TEST(CheckPeerUid, AcceptsOurUserAndRefusesAnother) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd a(fds[0]);
  UniqueFd b(fds[1]);
  EXPECT_TRUE(check_peer_uid(a.get(), ::getuid()).ok());
  // Both ends of the pair belong to this process, so the peer's id is our own; asking for the next
  // higher id makes it count as a stranger.
  auto refused = check_peer_uid(a.get(), ::getuid() + 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("user id"), std::string::npos);
}

// One fixed path for every user let the first user's instance keep every
// other user of the machine from starting: the path must name the user.
TEST(SingleInstanceSocketPath, IsPerUser) {
  const auto runtime = talvero::testing::make_temp_dir("runtime");
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The base-directory rules ask for mode 0700: a folder others may enter or
  // write to is no place for the socket (or the tray's icons).
  const auto open_to_all = talvero::testing::make_temp_dir("runtime-open");
  std::filesystem::permissions(open_to_all, std::filesystem::perms::all);
  const auto readable = talvero::testing::make_temp_dir("runtime-readable");
  std::filesystem::permissions(readable, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec);
  const auto file = runtime / "not-a-folder";
  std::ofstream(file) << "x";
  // Dots and dashes of the identifier become underscores. The shared folder also needs the user id
  // in the name: user 1000 gets /tmp/org_my_app_1000_si.sock. A runtime folder belongs to one
  // user, so the name there goes without it.
  const std::string in_tmp = "/tmp/org_my_app_" + std::to_string(::getuid()) + "_si.sock";
  struct Case {
    const char* what;
    std::optional<std::string> runtime_dir;
    std::string expected;
  };
  const Case cases[] = {
      {"our runtime folder", runtime.string(), (runtime / "org_my_app_si.sock").string()},
      {"no runtime folder", std::nullopt, in_tmp},
      {"an empty value", "", in_tmp},
      {"a relative value", "runtime", in_tmp},
      {"a file, not a folder", file.string(), in_tmp},
      {"a folder that does not exist", (runtime / "gone").string(), in_tmp},
      {"a folder of mode 0777", open_to_all.string(), in_tmp},
      {"a folder of mode 0750", readable.string(), in_tmp},
  };
  for (const auto& c : cases) {
    // nullopt unsets the variable while an empty string sets it to nothing; both have to lead to
    // /tmp.
    talvero::testing::ScopedEnv env("XDG_RUNTIME_DIR", c.runtime_dir ? c.runtime_dir->c_str() : nullptr);
    EXPECT_EQ(single_instance_socket_path("org.my-app"), c.expected) << c.what;
  }
  // Giving a folder to another user takes root, so this case is left out for ordinary users.
  if (::getuid() == 0) {
    // Inherited from another user (su without a new login): not ours to use.
    const auto foreign = talvero::testing::make_temp_dir("foreign-runtime");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    talvero::testing::ScopedEnv env("XDG_RUNTIME_DIR", foreign.c_str());
    EXPECT_EQ(single_instance_socket_path("org.my-app"), in_tmp);
  }
}

// The lock in a shared folder (/tmp, without a runtime folder): a lock held by
// a hung process, or a lock file another user made and holds, must neither
// hang a start nor a quit.
TEST(FileLock, GivesUpOnAHeldLockWithinTheBound) {
  const auto path = talvero::testing::make_temp_dir("lock") / "app.lock";
  {
    auto held = FileLock::acquire(path, 1s);
    ASSERT_TRUE(held.ok()) << held.error();

    const auto started = std::chrono::steady_clock::now();
    // Both calls run in this process, so the lock has to hold between two openings of the file and
    // not just between two processes.
    auto second = FileLock::acquire(path, 300ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(),
              "Another process held the lock file " + path.string() + " for 300 ms; gave up waiting for it");
    // The lower bound shows that it kept trying for the whole limit; the upper one leaves room for
    // a slow machine.
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 3s);
  }
  // `held` was released at the end of the block, so the same file can be locked again.
  EXPECT_TRUE(FileLock::acquire(path, 300ms).ok());
}

TEST(FileLock, TakesBackAnOwnLockFileOthersCouldOpen) {
  const auto path = talvero::testing::make_temp_dir("lock") / "app.lock";
  std::ofstream(path) << "";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_all | std::filesystem::perms::others_all);
  // The file starts with mode 0677. Taking the lock has to narrow that to 0600, since whoever can
  // open the file could also hold the lock.
  ASSERT_TRUE(FileLock::acquire(path, 300ms).ok());
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SingleInstanceTest, LockFileOfAnotherUserIsRefusedAtOnce) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  // In a plain folder, and in a sticky folder open to all as /tmp is (where
  // the system may refuse to open another user's file at all).
  for (bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "sticky folder" : "plain folder");
    const auto folder = talvero::testing::make_temp_dir("shared");
    ASSERT_EQ(::chmod(folder.c_str(), sticky ? 01777 : 0755), 0);
    const auto socket = folder / "app_si.sock";
    const auto lock = folder / "app_si.sock.lock";
    std::ofstream(lock) << "";
    // The mode lets everyone open the file, so a refusal has to rest on its owner.
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    // The other user holds it.
    UniqueFd theirs(::open(lock.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(theirs.valid());
    ASSERT_EQ(::flock(theirs.get(), LOCK_EX), 0);

    const auto started = std::chrono::steady_clock::now();
    // The callback can be null because init has to fail before there is anything to hand over.
    auto status = SingleInstance(socket, nullptr, run_at_once).init(AppHandle{});
    ASSERT_FALSE(status.ok());
    // The lock is held, so a start that waited for it would use up its time limit; the owner has
    // to be checked without that wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(status.error(), "The lock file " + lock.string() +
                                  " belongs to another user (user id 65534), who can keep this application from "
                                  "starting; it was left in place. Have it removed, or set XDG_RUNTIME_DIR to a "
                                  "folder of your own with mode 0700");
    EXPECT_TRUE(std::filesystem::exists(lock));
  }
}

TEST(HandoverMessage, RoundTripsAndRefusesOversizedArguments) {
  auto encoded = encode_handover({{"talvero", "--flag", "caf\xc3\xa9"}, "/home/u"});
  ASSERT_TRUE(encoded.ok());
  unsigned char header[kHandoverHeaderSize];
  std::memcpy(header, encoded.value().data(), kHandoverHeaderSize);
  // The header counts the JSON text alone, without its own four bytes.
  EXPECT_EQ(handover_length(header), encoded.value().size() - kHandoverHeaderSize);
  auto decoded = decode_handover(std::string_view(encoded.value()).substr(kHandoverHeaderSize));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().args, (std::vector<std::string>{"talvero", "--flag", "caf\xc3\xa9"}));
  EXPECT_EQ(decoded.value().cwd, "/home/u");

  // The argument alone fills the limit, and the JSON around it goes beyond. The sender has to
  // refuse here, since a listener drops a message that announces too much.
  EXPECT_FALSE(encode_handover({{std::string(kMaxHandoverSize, 'x')}, "/"}).ok());
}

}  // namespace
}  // namespace talvero::framework
