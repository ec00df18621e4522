# Quorrel's two everyday commands, `make run` and `make test`, and a few more.
# Each installs the Debian packages it needs (apt-get, through sudo unless
# root), then drives CMake in build/ (build-sanitize/ for the sanitizer build).

BUILD          ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS           ?= $(shell nproc)
SUDO           := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What building and playing needs.
RUN_PACKAGES  := cmake make g++ qt6-base-dev libgl-dev fonts-dejavu-core
# What the tests need besides: GoogleTest, and a real X server with a light
# window manager for the tests of the real window.
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev libgmock-dev \
                 xvfb openbox xdotool x11-utils x11-apps
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev hyperfine

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all run test bench test-sanitize deps-run deps-test deps-bench clean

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

test: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: deps-bench
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUORREL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target run-bench

test-sanitize: deps-test
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORREL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
