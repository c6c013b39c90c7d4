# make demo  - install what is missing, build, run both senders on the sample
#              data inside a private network namespace and show what went out
# make test  - install what is missing, build, run every test
# make bench - build and run the benchmarks (inside a private network namespace)

BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
DEMO_SECONDS ?= 10
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build test bench demo clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD)

demo: build
	DEMO_SECONDS=$(DEMO_SECONDS) scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)
