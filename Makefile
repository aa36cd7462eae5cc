# Set-up, build, test and run on a Debian machine. `make test` installs what
# is missing (as root), configures, builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
PACKAGES := build-essential cmake ninja-build libgtest-dev libcli11-dev qt6-base-dev \
            libbenchmark-dev clang libclang-rt-14-dev xvfb xauth
SAMPLE := samples/demo.wad

.PHONY: all deps configure build test run bench fuzz sanitize clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "Missing packages:$$missing (run as root, or install them with apt-get)"; exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# In CI (CI=true) the suite also runs under the sanitizers, and every fuzz
# target for a short while, so a regression shows at once.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2
	@if [ "$${CI:-}" = true ]; then $(MAKE) --no-print-directory sanitize && $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30; fi

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -x $(BUILD)/qt/pellmar ]; then \
	  $(BUILD)/qt/pellmar $(SAMPLE); \
	else \
	  $(BUILD)/cli/pellmar-cli info $(SAMPLE) && $(BUILD)/cli/pellmar-cli dump --quick $(SAMPLE); \
	  echo; echo "No display: shown through pellmar-cli. To open the window here: xvfb-run -a $(BUILD)/qt/pellmar $(SAMPLE)"; \
	  echo "or run 'make run' on a desktop session."; \
	fi

bench: build
	@if [ -x $(BUILD)/bench/pellmar_bench ]; then $(BUILD)/bench/pellmar_bench; else echo "No benchmarks built yet."; fi

clean:
	rm -rf $(BUILD) build-*

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -G Ninja -DPELLMAR_SANITIZE=ON -DPELLMAR_QT=OFF -DPELLMAR_BENCH=OFF
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j2

# Every libFuzzer target for FUZZ_SECONDS seconds each, one after the other.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPELLMAR_QT=OFF -DPELLMAR_FUZZ=ON -DPELLMAR_BENCH=OFF
	cmake --build build-fuzz --target FuzzWadPipeline FuzzFramesImport FuzzFieldEdit pellmar_fuzz_seeds
	scripts/fuzz.sh $(FUZZ_SECONDS) build-fuzz
