# Entry points: `make run` builds and starts Talvero, `make test` builds it and
# runs every test. Both first install whatever is missing (scripts/install-deps.sh).

BUILD_DIR  := build
BUILD_TYPE := RelWithDebInfo
JOBS       := $(shell nproc)
# The libFuzzer targets (tests/fuzz) build with clang 14 into a folder of
# their own. `make test` runs each briefly from its seeds; `make fuzz` runs
# each for FUZZ_SECONDS.
FUZZ_SMOKE_SECONDS := 4
FUZZ_SECONDS       := 600

.PHONY: all deps configure build run test fuzz-smoke fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/talvero

# Desktop tests need a display: the whole CTest run gets a private Xvfb server
# (24-bit, since the default 8-bit screen has no RGBA visual).
test: build
	xvfb-run -a -s "-screen 0 1920x1080x24" \
		ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	cd frontend && npm test
	bash scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

fuzz-smoke: deps
	bash scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) build-fuzz frontend/dist
