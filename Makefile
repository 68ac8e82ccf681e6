# Entry points: `make run` builds and starts Talvero, `make test` builds it and
# runs every test, the tests that start servers of their own once more inside
# a simulated desktop session, the fuzzers' smoke runs, then the tests again
# in a build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. `make tsan-test` runs the
# threaded tests under ThreadSanitizer. Each first installs whatever is missing
# (scripts/install-deps.sh).

BUILD_DIR  := build
BUILD_TYPE := RelWithDebInfo
JOBS       := $(shell nproc)
ASAN_DIR   := build-asan
TSAN_DIR   := build-tsan

# Each stage prints how long it took.
STAGE := bash scripts/timed-stage.sh
# A CTest run gets the same session whatever the caller's session offers
# (tests/support/test_session.sh): a private X server, session bus and
# runtime folder, and no Wayland or sound server of the caller's. The X
# server is 24-bit, since the default 8-bit screen has no RGBA visual.
# Without -noreset the server resets whenever its last client leaves, and
# closes every connection it is still setting up: an application started
# just as the one before it ended (its web process the last client) then
# cannot open the display.
XVFB_SERVER_ARGS := -screen 0 1920x1080x24 -noreset
TEST_SESSION := sh $(CURDIR)/tests/support/test_session.sh "$(XVFB_SERVER_ARGS)"
# The tests run with GTK's accessibility bridge, as users do: on the run's
# private session bus it starts the accessibility bus, and the desktop suites
# pass with it. Variables every test run gets (e.g. NO_AT_BRIDGE=1 to leave
# the bridge out while looking into a fault of it) go here.
TEST_ENV :=

# The sanitizers' run-time options, given to the tests and to the test listing
# that runs during the build. Findings inside third-party libraries are
# suppressed by name (tests/sanitizers/*.supp), ours never are; those
# libraries have no frame pointers, so allocations are unwound the slow way
# to name them.
SANITIZERS := $(CURDIR)/tests/sanitizers
# The sanitizer runs keep the accessibility bridge too; the memory it keeps
# for the life of the process is suppressed by name (lsan.supp).
SANITIZER_ENV := \
	ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(SANITIZERS)/ubsan.supp \
	LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZERS)/tsan.supp
# Every build goes through ccache: the second and later builds are short, and
# with paths taken relative to the checkout, other checkouts of the project on
# the same machine (git worktrees) share the cached objects.
CCACHE_CMAKE := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
SANITIZER_CMAKE := -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CCACHE_CMAKE)
# The threaded tests: recording, capture and processing threads, overlay
# timers, the local speech worker, the GTK main-thread task queue, the
# single-instance listener, and the X11 key tap with its hand-over to the
# key sender.
TSAN_TARGETS := managers_unit_tests managers_recording_tests managers_real_capture_test overlay_tests \
	speech_tests framework_services_tests desktop_tests platform_tests desktop_key_tap_tests key_target
TSAN_TESTS   := ^(managers_|overlay_tests\.|speech_tests\.|framework_services_tests\.|desktop_tests\.GtkLoop\.|platform_tests\.|desktop_key_tap_tests\.)

# The libFuzzer targets (tests/fuzz) build with clang 14 into a folder of
# their own. `make test` runs each briefly from its seeds; `make fuzz` runs
# each for FUZZ_SECONDS.
FUZZ_SMOKE_SECONDS := 4
FUZZ_SECONDS       := 600

# The tests that start servers of their own (sound, D-Bus and keyring, X and
# window manager), run once more inside a simulated desktop session whose
# own PulseAudio owns org.PulseAudio1 on its session bus
# (tests/support/simulated_desktop_session.sh): none of them may reach the
# caller's servers.
PRIVATE_SERVER_TESTS := real_capture|portaudio|pulse|road|shortcut_keys|desktop\.|desktop_key_tap|without_xtest|SecretService

# `make soak` runs the native and the sanitizer suites SOAK_RUNS times each
# under load (scripts/soak.sh).
SOAK_RUNS := 10

.PHONY: all deps configure build run test native-test frontend-test desktop-session-test asan-build \
	asan-test tsan-test fuzz-smoke fuzz soak clean

all: build

deps:
	$(STAGE) "install dependencies" bash scripts/install-deps.sh

configure: deps
	$(STAGE) "configure" cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CCACHE_CMAKE)

build: configure
	$(STAGE) "build" cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/talvero

test: native-test frontend-test desktop-session-test fuzz-smoke asan-test

native-test: build
	$(STAGE) "native tests" env $(TEST_ENV) $(TEST_SESSION) ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

frontend-test: build
	$(STAGE) "front-end tests" sh -c 'cd frontend && npm run check:circular && npm test'

desktop-session-test: build
	$(STAGE) "private-server tests in a desktop session" sh tests/support/simulated_desktop_session.sh \
		env $(TEST_ENV) $(TEST_SESSION) ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS) \
		-R '$(PRIVATE_SERVER_TESTS)'

fuzz-smoke: deps
	$(STAGE) "fuzz smoke runs" bash scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

asan-build: deps
	$(STAGE) "sanitizer configure" cmake -S . -B $(ASAN_DIR) $(SANITIZER_CMAKE) -DTALVERO_SANITIZE=address
	$(STAGE) "sanitizer build" env $(SANITIZER_ENV) cmake --build $(ASAN_DIR)

asan-test: asan-build
	$(STAGE) "sanitizer tests" env $(SANITIZER_ENV) $(TEST_ENV) \
		$(TEST_SESSION) ctest --test-dir $(ASAN_DIR) --output-on-failure -j$(JOBS)

tsan-test: deps
	$(STAGE) "thread sanitizer configure" cmake -S . -B $(TSAN_DIR) $(SANITIZER_CMAKE) -DTALVERO_SANITIZE=thread
	$(STAGE) "thread sanitizer build" env $(SANITIZER_ENV) cmake --build $(TSAN_DIR) --target $(TSAN_TARGETS)
	$(STAGE) "thread sanitizer tests" env $(SANITIZER_ENV) $(TEST_ENV) \
		$(TEST_SESSION) ctest --test-dir $(TSAN_DIR) --output-on-failure -j$(JOBS) -R '$(TSAN_TESTS)'

soak: build asan-build
	bash scripts/soak.sh $(SOAK_RUNS)

# Prints a variable, e.g. `make -s print-TEST_ENV` (used by scripts/soak.sh).
print-%:
	@echo '$($*)'

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) build-fuzz frontend/dist
