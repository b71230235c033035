# SPDX-License-Identifier: MIT
# Thin wrapper around CMake/Ninja. Every target installs what it needs first.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run install uninstall package package-check bench fuzz \
        test-sanitize screenshot format lint clean

all: build

deps:
	scripts/install-deps.sh build

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The window's suites run twice: on the offscreen platform, and on native Wayland against a
# headless compositor each of them starts (scripts/with-wayland.sh).
test: build
	scripts/install-deps.sh test wayland
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# ASan, UBSan and LeakSanitizer over every test, in a build of its own.
test-sanitize:
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DKALVEX_SANITIZE=ON $(CMAKE_FLAGS)"

# Every libFuzzer target for FUZZ_SECONDS each, one after the other; then the window's random
# session from fresh seeds, SESSION_STEPS steps each (a failure prints the seed to replay).
FUZZ_SECONDS ?= 180
SESSION_STEPS ?= 5000
fuzz: configure
	scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKALVEX_BUILD_FUZZ=ON \
	  -DKALVEX_BUILD_APP=OFF -DKALVEX_BUILD_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)
	cmake --build $(BUILD) -j $(JOBS) --target window_session_test
	scripts/run-fuzzers.sh --session $(BUILD) $(SESSION_STEPS)

# Core benchmarks, kalvex-cli against coreutils and the window figures, from a Release build.
bench:
	scripts/install-deps.sh build bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BUILD_BENCH=ON \
	  -DKALVEX_BUILD_TESTS=OFF -DKALVEX_CLI_STATIC=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/bench.sh build-bench

run: build
	$(BUILD)/app/kalvex

# Installs under PREFIX (staged under DESTDIR when given); uninstall removes exactly what the
# last install from this build directory put there (give it the same DESTDIR).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@test -f $(BUILD)/install_manifest.txt || \
	  { echo "uninstall: nothing was installed from $(BUILD)" >&2; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  rm -f -- "$(DESTDIR)$$f" && echo "Removed $(DESTDIR)$$f"; \
	  case "$$f" in */doc/kalvex/*) rmdir -- "$(DESTDIR)$${f%/*}" 2>/dev/null || true ;; esac; \
	done < $(BUILD)/install_manifest.txt
	rm -f $(BUILD)/install_manifest.txt

# A Debian package in package/, from a Release build for /usr with Debian's hardening flags;
# package-check inspects it (contents, dependencies, lintian).
PKG_BUILD ?= build-deb
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	scripts/install-deps.sh build package
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DKALVEX_BUILD_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PKG_BUILD) -j $(JOBS)
	rm -f package/kalvex_*.deb
	cd $(PKG_BUILD) && cpack
	ls package/kalvex_*.deb

package-check: package
	scripts/check-package.sh package/kalvex_*.deb

# The window under Xvfb with a short text typed in, saved to docs/screenshot.png.
screenshot: build
	scripts/install-deps.sh screenshot
	scripts/screenshot.sh $(BUILD) docs/screenshot.png

# The window at scale factors 1 to 2 under Xvfb and a window manager: the plaintext field of each
# saved as docs/frames-scale-S.png, to check that every frame line shows.
.PHONY: screenshot-scales
screenshot-scales: build
	scripts/install-deps.sh screenshot
	scripts/screenshot-scales.sh $(BUILD) docs

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

# The naming rule (clang-tidy), includes that climb out of their folder, and the formatting.
lint: build
	scripts/install-deps.sh lint
	scripts/lint.sh $(BUILD)

clean:
	rm -rf $(BUILD)
