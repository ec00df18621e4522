# A session taken down on one runtime and watched on the others: test-cross.
# Included by the top Makefile after mk/web.mk and mk/windows.mk, whose
# builds it uses.

# The page (WEB_BUILD) records a session in Chromium that the Linux
# quorrel-watch and quorrel-watch.exe under Wine (WINDOWS_BUILD) watch, each
# on a private X server with a window manager, against the Linux
# quorrel-script; quorrel-record records one on Linux with real X input.
# The test is built and run in WINDOWS_HOST_BUILD, the Linux build beside
# the cross build, with the label `cross`.
.PHONY: test-cross
test-cross: deps-test-windows web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quorrel-watch
	cmake -S . -B $(WINDOWS_HOST_BUILD) $(CMAKE_FLAGS) -DQUORREL_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_BUILD) \
	  -DQUORREL_WEB_SITE=$(CURDIR)/$(WEB_BUILD)
	cmake --build $(WINDOWS_HOST_BUILD) -j $(JOBS) --target cross_runtime_test
	cd $(WINDOWS_HOST_BUILD) && ctest --output-on-failure --no-tests=error -L cross -j $(JOBS)
