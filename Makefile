# make demo  - install what is missing, build the three programs, run both
#              senders on the sample data inside a private network namespace
#              and end with one verdict line
# make test  - install what is missing, build, run every test, then run them
#              all again in an AddressSanitizer/UBSan build
# make bench - build and run the benchmarks (inside a private network namespace)
# make install [PREFIX=/usr/local] [DESTDIR=...] - build and install the programs,
#              sample data, manual pages, desktop entries, icons and service units
# make package - build the Debian packages headend and headend-gui (prefix /usr,
#              hardened) in $(PKG_BUILD) and check them
# make screenshots - render the windows offscreen into docs/screenshots
# make demo-gui    - open the windows on the sample data (needs a desktop)
# make test-tsan - the threaded tests (engine, send loop, programs, stoppable wait) under
#              ThreadSanitizer; slow, so not part of make test

BUILD       ?= build
DEMO_BUILD  ?= build-demo
SAN_BUILD   ?= build-sanitize
TSAN_BUILD  ?= build-tsan
# The test executables that run threads.
TSAN_TESTS  ?= engine_tests tidewell_tests platform_tests
BUILD_TYPE  ?= RelWithDebInfo
DEMO_SECONDS ?= 10
JOBS        ?= $(shell nproc)
PREFIX      ?= /usr/local
PKG_BUILD   ?= build-package
# Warnings fail the build in CI (CI set in the environment) and with WERROR=ON.
WERROR      ?= $(if $(CI),ON,OFF)

# A compiler cache: the second build of unchanged sources (the sanitized build
# after a one-file change, a fresh clone on a machine that built before) takes
# seconds. Paths are hashed relative to the clone, so any clone shares it.
CCACHE      := $(shell command -v ccache)
CACHE_FLAGS  = $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all deps configure build test test-sanitize test-tsan bench demo install package screenshots demo-gui clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DHEADEND_WERROR=$(WERROR) $(CACHE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize

# The fuzz-style tests (and every other test) under ASan and UBSan.
test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHEADEND_SANITIZE=ON -DHEADEND_BUILD_BENCH=OFF -DHEADEND_WERROR=$(WERROR) $(CACHE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	scripts/netns-run ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHEADEND_TSAN=ON -DHEADEND_BUILD_BENCH=OFF -DHEADEND_BUILD_UI=OFF -DHEADEND_WERROR=$(WERROR) $(CACHE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" scripts/netns-run ctest --test-dir $(TSAN_BUILD) --output-on-failure -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

bench: build
	scripts/run-benchmarks $(BUILD)

# Only the three programs it runs, in a build of their own without the
# windows, the tests or the benchmarks, and only the packages they need.
demo:
	@scripts/install-deps demo
	@cmake -S . -B $(DEMO_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DHEADEND_BUILD_UI=OFF \
	  -DHEADEND_BUILD_TESTS=OFF -DHEADEND_BUILD_BENCH=OFF $(CACHE_FLAGS) >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS) --target plakor tidewell stb-monitor
	@DEMO_SECONDS=$(DEMO_SECONDS) scripts/demo $(DEMO_BUILD)

# The programs compile the install folder in: installed there, they keep
# their data per user (see README, "Install and run as a service").
install: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CACHE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The package build carries Debian's hardening: dpkg-buildflags' fortify,
# stack protector, relro and bind-now (PIE is the compiler's default).
PKG_DPKG_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

package: deps
	@cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DHEADEND_BUILD_TESTS=OFF -DHEADEND_BUILD_BENCH=OFF $(CACHE_FLAGS) \
	  -DCMAKE_C_FLAGS="$$($(PKG_DPKG_FLAGS) CFLAGS) $$($(PKG_DPKG_FLAGS) CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(PKG_DPKG_FLAGS) CXXFLAGS) $$($(PKG_DPKG_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(PKG_DPKG_FLAGS) LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(PKG_DPKG_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(PKG_DPKG_FLAGS) LDFLAGS)" >/dev/null
	@cmake --build $(PKG_BUILD) -j $(JOBS)
	@rm -f $(PKG_BUILD)/*.deb
	cd $(PKG_BUILD) && cpack
	scripts/netns-run tests/install/check-deb --build $(PKG_BUILD) $(PKG_BUILD)/*.deb

screenshots: build
	scripts/screenshots $(BUILD) docs/screenshots

demo-gui: build
	scripts/demo-gui $(BUILD)

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(PKG_BUILD)
