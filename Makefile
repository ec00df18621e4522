# Quorrel's two everyday commands, `make run` and `make test`, and a few more.
# Each installs the Debian packages it needs (apt-get, through sudo unless
# root), then drives CMake in build/ (build-sanitize/ for the sanitizer build).
# The Debian packages, the browser build and the Windows build have targets
# of their own in mk/debian.mk, mk/web.mk and mk/windows.mk, included below,
# and the test of a session across them in mk/cross.mk.

BUILD          ?= build
SANITIZE_BUILD ?= build-sanitize
RELEASE_BUILD  ?= build-release
FUZZ_BUILD     ?= build-fuzz
FUZZ_SECONDS   ?= 60
JOBS           ?= $(shell nproc)
SUDO           := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What building and playing needs.
RUN_PACKAGES  := cmake make g++ qt6-base-dev libgl-dev fonts-dejavu-core librsvg2-bin
# The desktop game talks to X11 through libxcb; the real-window tests use Xlib.
RUN_PACKAGES  += libxcb1-dev libx11-dev
# On a Wayland session it runs natively where the compositor draws title bars
# (Qt's Wayland platform), and asks the compositor through libwayland-client.
RUN_PACKAGES  += qt6-wayland libwayland-dev
# What the tests need besides: GoogleTest, and a real X server with a light
# window manager for the tests of the real window, and clang with its
# libFuzzer and sanitizer runtimes for the fuzz target, and the checkers of
# the installed tree (desktop entry, catalogue entry, manual pages).
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev libgmock-dev qt6-base-private-dev \
                 xvfb openbox xdotool x11-utils x11-apps libxtst-dev valgrind \
                 clang libclang-rt-14-dev \
                 desktop-file-utils appstream appstream-compose man-db
# The Wayland tests: sway and weston with their headless backends, grim for
# screenshots, and an input client built with wayland-scanner and libxkbcommon.
TEST_PACKAGES += sway weston grim libwayland-bin libxkbcommon-dev
# The frames benchmark reads the X server's Damage events.
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev hyperfine libxdamage-dev

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

VERSION := $(shell sed -n 's/^project(Quorrel VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)

.PHONY: all run test check test-release bench test-sanitize fuzz deps-run deps-test deps-bench clean

all: test

# Install whichever of the given packages are missing.
define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))

run: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target quorrel
	./$(BUILD)/quorrel

# Build in BUILD, then run CTest there with the arguments given.
define build_and_ctest
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) $(1)
endef

# The everyday run: every test but those labelled long, the sessions played
# in real time for minutes (the record-and-replay session, the storm).
test: deps-test
	$(call build_and_ctest,-LE long)

# Every test.
check: deps-test
	$(call build_and_ctest,)

# The everyday run on a Release build (-O3) in RELEASE_BUILD: what only the
# optimiser sees, its warnings included.
test-release:
	$(MAKE) test BUILD=$(RELEASE_BUILD) CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Release

bench: deps-bench
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUORREL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target run-bench

test-sanitize: deps-test
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORREL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# libFuzzer on the script reader and runner, for FUZZ_SECONDS, from the seed
# corpus and the test scripts; the corpus it grows is kept in FUZZ_BUILD.
# A crash, leak, hang or sanitizer report fails the target and leaves the
# input in $(FUZZ_BUILD)/artifacts/.
fuzz: deps-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORREL_FUZZ=ON -DQUORREL_QT=OFF -DQUORREL_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target script_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	cp fuzz/corpus/* tests/scripts/*.txt $(FUZZ_BUILD)/corpus/
	cd $(FUZZ_BUILD) && ./fuzz/script_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -max_len=8192 -dict=$(CURDIR)/fuzz/script.dict -artifact_prefix=artifacts/ -print_final_stats=1 corpus

include mk/debian.mk mk/web.mk mk/windows.mk mk/cross.mk

# Every build folder, those of mk/ too.
clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(WASM_BUILD) $(WEB_BUILD) $(WEB_NATIVE_BUILD) \
	  $(WINDOWS_BUILD) $(SBUILD_DIR) $(DIST_DIR)
