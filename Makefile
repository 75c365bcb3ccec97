# Kesto build entry points: make run [GAME=dir], make test, make test-threads, make bench, make fuzz.
# Without GAME, make run plays the sample game that the build makes from samples/.
JOBS ?= $(shell nproc)
GAME ?= $(RELEASE_DIR)/sample_game
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan

# Headless test environment: Mesa's software rasteriser, SDL audio without a device.
TEST_ENV := LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

# Benchmarks keep the rasteriser's worker threads.
BENCH_ENV := LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

.PHONY: all deps build-debug build-tsan build-release run test test-threads run-tests-debug run-tests-threads bench fuzz clean

all: build-release

deps:
	@bash scripts/install-deps.sh

build-debug: deps
	@cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTO_SANITIZE=ON -DKESTO_WERROR=ON >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

# The thread cases again under ThreadSanitizer (tests/thread_suites.txt).
build-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTO_TSAN=ON -DKESTO_WERROR=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)

build-release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_WERROR=ON >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target kesto kesto-build sample_game

run: build-release
	./$(RELEASE_DIR)/kesto $(GAME)

# The Debug tests and the ThreadSanitizer runs go side by side on one X
# server, each on half the processors (timed cases stay as loaded as when
# they ran one after the other); each one's output is printed whole when it ends.
XVFB := xvfb-run -a -s "-screen 0 1920x1080x24"
HALF_JOBS := $(shell echo $$(( ($(JOBS) + 1) / 2 )))

# The two builds go side by side as well: the last steps of each (the
# longest test files, the links) leave processors that the other one fills.
test: deps
	@$(MAKE) --no-print-directory -j 2 --output-sync=target build-debug build-tsan
	@env $(TEST_ENV) $(XVFB) $(MAKE) --no-print-directory -j 2 --output-sync=target CTEST_JOBS=$(HALF_JOBS) run-tests-debug run-tests-threads

test-threads: build-tsan
	@env $(TEST_ENV) $(XVFB) $(MAKE) --no-print-directory run-tests-threads

# These two expect the test environment and a display (make test gives both).
CTEST_JOBS ?= $(JOBS)
run-tests-debug:
	@cd $(DEBUG_DIR) && ctest -j $(CTEST_JOBS) --output-on-failure --timeout 300

run-tests-threads:
	@cd $(TSAN_DIR) && ctest -j $(CTEST_JOBS) --output-on-failure

bench: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_WERROR=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -x "$$b" ] && env $(BENCH_ENV) xvfb-run -a "$$b"; done; true

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@echo "fuzz targets: $(FUZZ_DIR)/fuzz/ (run one as: $(FUZZ_DIR)/fuzz/fuzz_NAME fuzz/corpus/NAME)"

clean:
	rm -rf build
