# keymaze: `make run` to play, `make test` to build and run every test, `make bench` for the benchmarks,
# `make test-asan` for every test under the sanitizers, `make fuzz [SECONDS=N]` for the fuzz targets,
# `make soak [ROOMS=N]` for the bot over rooms of every chapter under the sanitizers.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs; FUZZ_TARGETS picks some (default: all of fuzz/*.cpp).
SECONDS ?= 60
FUZZ_TARGETS ?= $(basename $(notdir $(wildcard fuzz/*.cpp)))

.PHONY: all deps configure build run test bench clean test-asan asan-build fuzz fuzz-build soak

all: build

deps:
	@bash scripts/install-deps $(BUILD)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@KEYMAZE_BUILD=$(abspath $(BUILD)) bash scripts/local-stack start >/dev/null || echo "make run: the local cloud stack did not start; the game plays offline"
	./$(BUILD)/keymaze play

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@set -e; for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done
	@bash scripts/bench-goals $(BUILD)

# The whole suite built with gcc under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer.
asan-build:
	@bash scripts/install-deps $(ASAN_BUILD)
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DKEYMAZE_SANITIZE=ON -DKEYMAZE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: asan-build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 1200

# The fuzz targets, built with clang and libFuzzer (tests and benchmarks left out).
fuzz-build: deps
	@test -f $(FUZZ_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
		-DKEYMAZE_FUZZ=ON -DKEYMAZE_TESTS=OFF -DKEYMAZE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target keymaze_fuzzers

# Each target runs SECONDS from its seed corpus; what it learns goes to $(FUZZ_BUILD)/corpus/<name>
# (not committed), a crash, hang or leak to fuzz/<name>/crashes/ (commit it with its fix).
fuzz: fuzz-build
	@bash scripts/run-fuzz $(FUZZ_BUILD) $(SECONDS) $(FUZZ_TARGETS)

# ROOMS rooms (default 1000) from three stages of every chapter, played by the bot in the sanitizer
# build; stuck rooms are named with their seed; then a check that a long run's memory does not grow.
ROOMS ?= 1000
soak: asan-build
	@JOBS=$(JOBS) bash scripts/soak $(ASAN_BUILD) $(ROOMS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
