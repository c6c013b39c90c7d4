# make demo  - install what is missing, build the three programs, run both
#              senders on the sample data inside a private network namespace
#              and end with one verdict line
# make test  - install what is missing, build, run every test, then run them
#              all again in an AddressSanitizer/UBSan build
# make bench - build and run the benchmarks (inside a private network namespace)

BUILD       ?= build
SAN_BUILD   ?= build-sanitize
BUILD_TYPE  ?= RelWithDebInfo
DEMO_SECONDS ?= 10
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitize bench demo clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize

# The fuzz-style tests (and every other test) under ASan and UBSan.
test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHEADEND_SANITIZE=ON -DHEADEND_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	scripts/netns-run ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD)

# Only the three programs it runs: no tests, no benchmarks.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target plakor tidewell stb-monitor
	@DEMO_SECONDS=$(DEMO_SECONDS) scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
