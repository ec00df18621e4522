# The game in a web page: web, play-web, test-web, bench-web. Included by
# the top Makefile, whose variables and install_missing it uses.

# The browser build: Debian's emscripten compiles the game to WebAssembly in
# WASM_BUILD and writes the page's static folder to WEB_BUILD; node runs the
# compiled tests, and the page is tested in each of WEB_ENGINES from
# Debian: Chromium and Firefox ESR driven by puppeteer-core from npm
# (tests/web/package-lock.json), WebKitGTK's MiniBrowser (which comes with
# libwebkit2gtk-4.1-0) by WebKitWebDriver on Xvfb. WEB_NATIVE_BUILD
# holds the native quorrel-script that replays a session played in the page.
WASM_BUILD       ?= build-wasm
WEB_BUILD        ?= build-web
WEB_NATIVE_BUILD ?= build-web-native
WEB_PORT         ?= 8080
WEB_ENGINES      ?= chromium firefox webkit
WEB_PACKAGES     := cmake make g++ emscripten nodejs chromium firefox-esr \
                    webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb googletest librsvg2-bin fonts-dejavu-core
# emcc's JavaScript optimiser finds Debian's acorn there.
EMSDK_ENV        := NODE_PATH=/usr/share/nodejs

.PHONY: web play-web test-web bench-web lighthouse-web deps-web

# Node's own npm where it has one (NodeSource's package), else Debian's.
deps-web:
	$(call install_missing,$(WEB_PACKAGES))
	@command -v npm >/dev/null 2>&1 || $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm

web: deps-web
	$(EMSDK_ENV) emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORREL_WEB_OUT=$(CURDIR)/$(WEB_BUILD)
	$(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS) --target quorrel-web quorrel-watch-web quorrel-web-icons
	@echo "The page is in $(WEB_BUILD)/: serve it with make play-web, or with any web server."

play-web: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

# The headless suite and quorrel-script compiled to WebAssembly and run under
# node (every test but those that start a process), then the page in each
# headless browser, one after the other (the server's tests once).
WEB_TEST_ENV = QUORREL_WEB=$(CURDIR)/$(WEB_BUILD) QUORREL_SCRIPT=$(CURDIR)/$(WEB_NATIVE_BUILD)/quorrel-script \
  QUORREL_WASM_BUILD=$(CURDIR)/$(WASM_BUILD)
WEB_BROWSER_TESTS = $(filter-out tests/web/serve.test.mjs,$(wildcard tests/web/*.test.mjs))
test-web: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	$(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS)
	cd $(WASM_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) \
	  -E '^(RealProgram[.]|layers|release_notes)'
	cmake -S . -B $(WEB_NATIVE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_QT=OFF -DQUORREL_TESTS=OFF
	cmake --build $(WEB_NATIVE_BUILD) -j $(JOBS) --target quorrel-script
	$(WEB_TEST_ENV) node --test tests/web/serve.test.mjs
	@failed=; for engine in $(WEB_ENGINES); do \
	  echo "The page's tests in $$engine:"; \
	  QUORREL_ENGINE=$$engine $(WEB_TEST_ENV) node --test --test-concurrency=1 $(WEB_BROWSER_TESTS) \
	    || failed="$$failed $$engine"; \
	done; test -z "$$failed" || { echo "The page's tests failed in:$$failed"; exit 1; }

# The page against a bare canvas page on the same timer, in one run (a
# measurement: it fails only when the page cannot be run).
bench-web: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	QUORREL_WEB=$(CURDIR)/$(WEB_BUILD) node tests/web/bench_page.mjs

# Lighthouse's audit of the page as a phone sees it, on Debian's Chromium:
# Lighthouse from npm (tests/web/lighthouse/package-lock.json), no browser
# downloaded. Prints the scores (a measurement: it fails only when the page
# cannot be audited).
lighthouse-web: web
	cd tests/web/lighthouse && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/lighthouse/audit.mjs $(WEB_BUILD)
