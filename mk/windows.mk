# The game on Windows, cross-built and tested under Wine: windows,
# test-windows, bench-windows. Included by the top Makefile, whose variables
# and install_missing it uses.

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

.PHONY: windows test-windows deps-windows deps-test-windows
.PHONY: bench-windows deps-bench-windows

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))
deps-test-windows:
	$(call install_missing,$(WINDOWS_TEST_PACKAGES))
deps-bench-windows:
	$(call install_missing,$(WINDOWS_BENCH_PACKAGES))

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
