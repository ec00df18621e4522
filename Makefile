# Quorrel's two everyday commands, `make run` and `make test`, and a few more.
# Each installs the Debian packages it needs (apt-get, through sudo unless
# root), then drives CMake in build/ (build-sanitize/ for the sanitizer build).

BUILD          ?= build
DEB_BUILD      ?= build-deb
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
# Debian's packaging tools; the package's own build dependencies are listed
# in debian/control, and `make deb` installs those that are missing.
DEB_PACKAGES  := dpkg-dev devscripts debhelper lintian
LINTIAN_STRICT := lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic
# The clean-room build: sbuild and mmdebstrap (unshare mode, which needs
# uidmap and subordinate ids), the upstream tarball made by git, autopkgtest.
SBUILD_PACKAGES := $(DEB_PACKAGES) git xz-utils sbuild mmdebstrap uidmap autopkgtest
# The frames benchmark reads the X server's Damage events.
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev hyperfine libxdamage-dev

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The browser build: Debian's emscripten compiles the game to WebAssembly in
# WASM_BUILD and writes the page's static folder to WEB_BUILD; node runs the
# compiled tests, and the page is tested in Debian's Chromium, driven by
# puppeteer-core from npm (tests/web/package-lock.json). WEB_NATIVE_BUILD
# holds the native quorrel-script that replays a session played in the page.
WASM_BUILD       ?= build-wasm
WEB_BUILD        ?= build-web
WEB_NATIVE_BUILD ?= build-web-native
WEB_PORT         ?= 8080
WEB_PACKAGES     := cmake make g++ emscripten nodejs chromium googletest librsvg2-bin fonts-dejavu-core
# emcc's JavaScript optimiser finds Debian's acorn there.
EMSDK_ENV        := NODE_PATH=/usr/share/nodejs

# Windows: cross-built with mingw-w64 (GCC with POSIX threads), the icon
# rendered and packed by rsvg-convert and icotool, the installer made by
# NSIS; Wine runs what is built, for the tests, on a private X server with
# a window manager. GoogleTest is built from Debian's sources for mingw; the
# tests read from outside the Wine windows build on Linux as the desktop's do.
WINDOWS_BUILD        ?= build-windows
WINDOWS_HOST_BUILD   ?= $(WINDOWS_BUILD)/host
WINDOWS_PACKAGES     := cmake make g++-mingw-w64-x86-64-posix wine wine64 nsis librsvg2-bin icoutils
WINDOWS_TEST_PACKAGES := $(WINDOWS_PACKAGES) googletest xvfb openbox xdotool x11-utils util-linux \
                         g++ qt6-base-dev libgl-dev libx11-dev libxtst-dev libxcb1-dev libgtest-dev fonts-dejavu-core
WINDOWS_CMAKE_FLAGS  := -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQUORREL_QT=OFF \
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The Wine benchmark reads the X server's Damage events, from a Linux build
# of the benchmarks in WINDOWS_BENCH_BUILD.
WINDOWS_BENCH_BUILD  ?= $(WINDOWS_BUILD)/bench-host
WINDOWS_BENCH_PACKAGES := $(WINDOWS_TEST_PACKAGES) libbenchmark-dev libxdamage-dev
WINDOWS_BENCH_ARGS   ?=

VERSION := $(shell sed -n 's/^project(Quorrel VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)

.PHONY: all run test check test-release bench test-sanitize fuzz deb deps-run deps-test deps-bench deps-deb clean
.PHONY: deb-source sbuild autopkgtest deps-sbuild
.PHONY: web play-web test-web bench-web deps-web
.PHONY: windows test-windows deps-windows deps-test-windows
.PHONY: bench-windows deps-bench-windows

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
deps-deb:
	$(call install_missing,$(DEB_PACKAGES))
deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))
deps-test-windows:
	$(call install_missing,$(WINDOWS_TEST_PACKAGES))
deps-bench-windows:
	$(call install_missing,$(WINDOWS_BENCH_PACKAGES))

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

# The Debian packages, built from a copy of the tree in DEB_BUILD (so that
# nothing is written beside the checkout, and no build folder goes in), with
# its build dependencies installed first; then lintian, which fails the
# target on any tag not overridden, down to pedantic. The .deb files are left in DEB_BUILD.
# DEB_BUILD_OPTIONS=nocheck skips the tests.
deb: deps-deb
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/quorrel-$(VERSION)
	tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=./tmp --exclude=./debian/.debhelper . | \
	  tar -x -C $(DEB_BUILD)/quorrel-$(VERSION)
	cd $(DEB_BUILD)/quorrel-$(VERSION) && { dpkg-checkbuilddeps 2>/dev/null || \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends ./; }
	cd $(DEB_BUILD)/quorrel-$(VERSION) && dpkg-buildpackage -us -uc -b -j$(JOBS)
	$(LINTIAN_STRICT) $(DEB_BUILD)/quorrel_$(VERSION)-*.changes
	@ls $(DEB_BUILD)/*.deb

# The clean-room build, in SBUILD_DIR. deb-source: the upstream tarball
# (git archive of the committed tree, without debian/) and the source package
# made from it with the committed debian/, checked by lintian. sbuild: that
# source package built by sbuild in a minimal DEB_DIST chroot that mmdebstrap
# makes from Debian's mirror (unshare mode: no root needed, and the build runs
# as an ordinary user inside), with every test run (CI=true: a test that
# cannot start what it needs fails; a test left out fails the target too),
# then lintian on the binaries. SBUILD_PROFILES=pkg.quorrel.nowayland (or
# nocheck) builds with those profiles, which may leave tests out;
# SBUILD_OPTIONS are more options for sbuild. The chroot tarball is made once
# in SBUILD_DIR/chroot and kept until make clean.
# autopkgtest: debian/tests against the built packages, in a fresh chroot
# unpacked from the same tarball. All three fail on any lintian tag not
# overridden, down to pedantic.
SBUILD_DIR     ?= build-sbuild
SBUILD_PROFILES ?=
SBUILD_OPTIONS ?=
DEB_DIST       ?= bookworm
# The mirrors are those this machine's apt already uses for DEB_DIST and its
# security updates.
apt_site        = $(shell apt-get indextargets --format '$$(SITE)' 'Identifier: Packages' 'Release: $(1)' 2>/dev/null | head -n1)
DEB_MIRROR     ?= $(call apt_site,$(DEB_DIST))
DEB_SECURITY   ?= $(call apt_site,$(DEB_DIST)-security)
DEB_ARCH        = $(shell dpkg --print-architecture)
DEB_VERSION     = $(shell dpkg-parsechangelog -S Version)
# The .changes file names the changelog's distribution; the chroot is DEB_DIST.
DEB_CHANGES_DIST = $(shell dpkg-parsechangelog -S Distribution)
SBUILD_CHROOT  ?= $(SBUILD_DIR)/chroot/$(DEB_DIST)-$(DEB_ARCH).tar

# unshare mode maps the chroot's users onto subordinate ids of the user who
# builds; a user without any gets a range after every range already given.
deps-sbuild:
	$(call install_missing,$(SBUILD_PACKAGES))
	@user=$$(id -un); \
	if ! grep -qs "^$$user:" /etc/subuid || ! grep -qs "^$$user:" /etc/subgid; then \
	  first=$$(cat /etc/subuid /etc/subgid 2>/dev/null | awk -F: 'BEGIN { n = 100000 } $$2 + $$3 > n { n = $$2 + $$3 } END { print n }'); \
	  echo "Giving $$user the subordinate ids $$first-$$((first + 65535))"; \
	  $(SUDO) usermod --add-subuids $$first-$$((first + 65535)) --add-subgids $$first-$$((first + 65535)) $$user; \
	fi

$(SBUILD_CHROOT): | deps-sbuild
	@[ -n "$(DEB_MIRROR)" ] && [ -n "$(DEB_SECURITY)" ] || \
	  { echo "No apt source of this machine serves $(DEB_DIST) and $(DEB_DIST)-security: set DEB_MIRROR and DEB_SECURITY"; exit 1; }
	mkdir -p $(dir $@)
	mmdebstrap --mode=unshare --variant=buildd --arch=$(DEB_ARCH) $(DEB_DIST) $@.part.tar \
	  "deb $(DEB_MIRROR) $(DEB_DIST) main" "deb $(DEB_MIRROR) $(DEB_DIST)-updates main" \
	  "deb $(DEB_SECURITY) $(DEB_DIST)-security main"
	mv $@.part.tar $@

deb-source: deps-sbuild
	@git rev-parse -q --verify HEAD >/dev/null || { echo "deb-source packs the committed tree: it needs a git checkout"; exit 1; }
	@git diff --quiet HEAD || echo "Note: the source package is made of what is committed; uncommitted changes are not in it"
	rm -rf $(SBUILD_DIR)/src
	mkdir -p $(SBUILD_DIR)/src
	git archive --format=tar --prefix=quorrel-$(VERSION)/ HEAD -- . ':(exclude)debian' | xz -6 -T1 \
	  > $(SBUILD_DIR)/src/quorrel_$(VERSION).orig.tar.xz
	tar -xf $(SBUILD_DIR)/src/quorrel_$(VERSION).orig.tar.xz -C $(SBUILD_DIR)/src
	git archive --format=tar HEAD debian | tar -x -C $(SBUILD_DIR)/src/quorrel-$(VERSION)
	cd $(SBUILD_DIR)/src && dpkg-source -b quorrel-$(VERSION)
	$(LINTIAN_STRICT) $(SBUILD_DIR)/src/quorrel_$(DEB_VERSION).dsc

sbuild: deb-source $(SBUILD_CHROOT)
	rm -rf $(SBUILD_DIR)/out
	mkdir -p $(SBUILD_DIR)/out
	printf '%s\n' "\$$build_environment = { 'CI' => 'true' };" '1;' > $(SBUILD_DIR)/sbuildrc
	cd $(SBUILD_DIR)/out && SBUILD_CONFIG=$(abspath $(SBUILD_DIR))/sbuildrc \
	  sbuild --chroot-mode=unshare --chroot=$(abspath $(SBUILD_CHROOT)) \
	    --dist=$(DEB_CHANGES_DIST) \
	    --no-source --no-run-lintian --no-run-piuparts --no-run-autopkgtest \
	    --jobs=$(JOBS) $(if $(SBUILD_PROFILES),--profiles=$(SBUILD_PROFILES)) $(SBUILD_OPTIONS) \
	    ../src/quorrel_$(DEB_VERSION).dsc
	@log=$$(ls $(SBUILD_DIR)/out/quorrel_$(DEB_VERSION)_$(DEB_ARCH)-*.build | head -n 1); \
	grep -E '[0-9]+% tests passed' "$$log" || \
	  { echo "the build ran no tests"; case ",$(SBUILD_PROFILES)," in *,nocheck,*) ;; *) exit 1 ;; esac; }; \
	if grep -q 'The following tests did not run' "$$log"; then \
	  sed -n '/The following tests did not run/,/^$$/p' "$$log"; echo "tests were left out of the build"; exit 1; \
	fi
	$(LINTIAN_STRICT) $(SBUILD_DIR)/out/quorrel_$(DEB_VERSION)_$(DEB_ARCH).changes
	@ls $(SBUILD_DIR)/out/*.deb

autopkgtest: sbuild
	rm -rf $(SBUILD_DIR)/autopkgtest
	autopkgtest --apt-upgrade --output-dir=$(SBUILD_DIR)/autopkgtest $(SBUILD_DIR)/src/quorrel_$(DEB_VERSION).dsc \
	  $(SBUILD_DIR)/out/*.deb -- unshare --tarball=$(abspath $(SBUILD_CHROOT))

# --- the browser ------------------------------------------------------------------
# Node's own npm where it has one (NodeSource's package), else Debian's.
deps-web:
	$(call install_missing,$(WEB_PACKAGES))
	@command -v npm >/dev/null 2>&1 || $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm

web: deps-web
	$(EMSDK_ENV) emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORREL_WEB_OUT=$(CURDIR)/$(WEB_BUILD)
	$(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS) --target quorrel-web quorrel-web-icons
	@echo "The page is in $(WEB_BUILD)/: serve it with make play-web, or with any web server."

play-web: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

# The headless suite and quorrel-script compiled to WebAssembly and run under
# node (every test but those that start a process), then the page in a
# headless Chromium.
test-web: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	$(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS)
	cd $(WASM_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) \
	  -E '^(RealProgram[.]|layers|release_notes)'
	cmake -S . -B $(WEB_NATIVE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_QT=OFF -DQUORREL_TESTS=OFF
	cmake --build $(WEB_NATIVE_BUILD) -j $(JOBS) --target quorrel-script
	QUORREL_WEB=$(CURDIR)/$(WEB_BUILD) QUORREL_SCRIPT=$(CURDIR)/$(WEB_NATIVE_BUILD)/quorrel-script \
	  QUORREL_WASM_BUILD=$(CURDIR)/$(WASM_BUILD) node --test --test-concurrency=1 tests/web/

# The page against a bare canvas page on the same timer, in one run (a
# measurement: it fails only when the page cannot be run).
bench-web: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	QUORREL_WEB=$(CURDIR)/$(WEB_BUILD) node tests/web/bench_page.mjs

# --- Windows ----------------------------------------------------------------------
# The Windows programs and their packages, in WINDOWS_BUILD: quorrel.exe,
# quorrel-script.exe, quorrel-VERSION-windows-x64.zip and
# quorrel-VERSION-setup.exe.
windows: deps-windows
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CMAKE_FLAGS) -DQUORREL_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows-packages
	@ls $(WINDOWS_BUILD)/quorrel-$(VERSION)-windows-x64.zip $(WINDOWS_BUILD)/quorrel-$(VERSION)-setup.exe

# The Windows build's tests under Wine (ctest in WINDOWS_BUILD): the headless
# suite, the golden scripts, the Win32 runtime on its own windows, the real
# quorrel.exe on a private X server, a session recorded there and replayed
# by the Linux quorrel-script, and the installer. The tests that read the
# windows from outside are built for Linux in WINDOWS_HOST_BUILD. The Wine
# server of the build's prefix is kept running through the whole run (one
# that ends while a test starts would fail that test), with Wine's own
# services started before the tests, so that none of them holds a test's
# output open. Wine runs there without address space randomisation
# (cmake/wine.cmake says why).
test-windows: deps-test-windows
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CMAKE_FLAGS) -DQUORREL_TESTS=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows-packages
	cmake -S . -B $(WINDOWS_HOST_BUILD) $(CMAKE_FLAGS) -DQUORREL_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_BUILD)
	cmake --build $(WINDOWS_HOST_BUILD) -j $(JOBS) --target wine_window_test quorrel-script
	cd $(WINDOWS_BUILD) && export WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wineprefix && wineserver -p && \
	  setarch -R env WINEDEBUG=-all wineboot >/dev/null 2>&1 && \
	  { ctest --output-on-failure --no-tests=error -j $(JOBS); status=$$?; wineserver -k; exit $$status; }
	cd $(WINDOWS_HOST_BUILD) && ctest --output-on-failure --no-tests=error -L wine -j $(JOBS)

# The Windows game under Wine against a bare Win32 window on the same timer,
# in turn in one run (a measurement: it fails only when the programs cannot
# be run): both cross-built in WINDOWS_BUILD, the benchmark that runs them
# built for Linux. WINDOWS_BENCH_ARGS: --rounds N --periods N.
bench-windows: deps-bench-windows
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quorrel bare-win32-window
	cmake -S . -B $(WINDOWS_BENCH_BUILD) $(CMAKE_FLAGS) -DQUORREL_BENCH=ON -DQUORREL_TESTS=OFF \
	  -DQUORREL_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_BUILD)
	cmake --build $(WINDOWS_BENCH_BUILD) -j $(JOBS) --target wine_frames_bench
	$(WINDOWS_BENCH_BUILD)/bench/wine_frames_bench $(WINDOWS_BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(WASM_BUILD) $(WEB_BUILD) $(WEB_NATIVE_BUILD) \
	  $(WINDOWS_BUILD) $(SBUILD_DIR)
