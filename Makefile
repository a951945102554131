# make run   - install what is missing, build, generate the assets, start the intro
# make test  - the same set-up, then a sanitizer build and every test (unit and e2e),
#              the browser build's page in headless chromium included
# make web   - the intro and the gallery for a web browser, in build/web/
# make windows - the intro, the gallery and the effects library for 64-bit Windows,
#                cross-built: build/windows/vunt-windows-x64.zip
# make gallery, make video, make bench, make fuzz - the effects gallery, the intro as a
#   video file (build/run/VUNT.mp4), benchmarks, fuzzing
# make install, make uninstall - into PREFIX (default ~/.local): the intro and the gallery
#                for the desktop, and the effects library (headers, libraries, CMake
#                package, pkg-config file)
# make docs    - the library's reference (HTML, Doxygen) in build/release/docs/html

# What building and running need; the tests, benchmarks, fuzzing, documentation and
# the desktop install add their own.
RUN_PACKAGES := cmake ninja-build ccache g++ pkg-config libsdl2-dev libopenmpt-dev libncurses-dev \
                libpng-dev zlib1g-dev console-setup-linux \
                libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libswscale-dev
TEST_PACKAGES := googletest libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick tmux \
                 desktop-file-utils doxygen python3
BENCH_PACKAGES := libbenchmark-dev libpixman-1-dev xvfb xauth stress
FUZZ_PACKAGES := clang libclang-rt-14-dev
INSTALL_PACKAGES := desktop-file-utils
DOCS_PACKAGES := doxygen
WEB_PACKAGES := emscripten dpkg-dev chromium python3
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix dpkg-dev wine wine64 zip unzip python3 googletest \
                    xvfb xauth xdotool imagemagick
# The intro, its library and their tests are compiled in three configurations
# (sanitizer, optimised, the page), each from scratch in a fresh clone. With ccache
# installed, every compile goes through it, so a clone that has the same sources as
# an earlier one on this machine takes its objects from there. The launcher is read
# once, when a build folder is configured; the page's objects come out the same with
# or without it.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CMAKE_C_COMPILER_LAUNCHER ?= $(CCACHE)
export CMAKE_CXX_COMPILER_LAUNCHER ?= $(CCACHE)
# paths below the clone are hashed relative to it, and the build folder's own path
# not at all, so that a clone in another folder finds the same objects
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
RUN_DIR := build/run

.PHONY: deps deps-test deps-bench deps-fuzz deps-install deps-docs deps-web deps-windows release asan release-tests run test web-test windows windows-test gallery web video bench fuzz install uninstall docs clean

# Installs the missing ones of the packages in $(1).
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(RUN_PACKAGES))
deps-test:
	$(call install_missing,$(RUN_PACKAGES) $(TEST_PACKAGES))
deps-bench:
	$(call install_missing,$(RUN_PACKAGES) $(BENCH_PACKAGES))
deps-fuzz:
	$(call install_missing,$(RUN_PACKAGES) $(FUZZ_PACKAGES))
deps-install:
	$(call install_missing,$(RUN_PACKAGES) $(INSTALL_PACKAGES))
deps-docs:
	$(call install_missing,$(RUN_PACKAGES) $(DOCS_PACKAGES))
deps-web:
	$(call install_missing,$(RUN_PACKAGES) $(WEB_PACKAGES))
deps-windows:
	$(call install_missing,$(RUN_PACKAGES) $(WINDOWS_PACKAGES))

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The intro and its assets; files the user put into build/run/ are used as they are.
$(RUN_DIR): release
	mkdir -p $(RUN_DIR)
	build/release/tools/assets/make_assets $(RUN_DIR)

PREFIX ?= $(HOME)/.local
# The intro and the gallery for the desktop's menu (see tools/install.sh), and the effects library for programs of
# one's own (headers, libraries, CMake package, pkg-config file; its list of files is
# kept beside its CMake package for the uninstall).
install: release deps-install
	tools/install.sh install "$(PREFIX)" build/release/src/app/vunt build/release/src/app/vunt-gallery \
	  build/release/tools/assets/make_assets build/release/tools/gallery_assets/make_gallery_assets \
	  build/release/tools/icons/make_icons
	cmake --install build/release --prefix "$(PREFIX)" --component library

# Both parts are taken away even when one of them is not there.
# The library goes first: the folders the programs' install made (lib, say) can only
# go once the library's files are out of them.
uninstall:
	@rc=0; cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake || rc=1; \
	tools/install.sh uninstall "$(PREFIX)" || rc=1; exit $$rc

# Exit code 1 is the user leaving the set-up screen with Esc, not a failure: make
# reports it as one only for the codes above 1.
run: $(RUN_DIR)
	@cd $(RUN_DIR) && { ../release/src/app/vunt; rc=$$?; [ $$rc -le 1 ] || exit $$rc; }

gallery: $(RUN_DIR)
	@if [ -x build/release/tools/gallery_assets/make_gallery_assets ]; then \
	  build/release/tools/gallery_assets/make_gallery_assets $(RUN_DIR); fi
	cd $(RUN_DIR) && ../release/src/app/vunt-gallery

# The intro as a video file: build/run/VUNT.mp4, 1920x1080 H.264 + AAC, rendered
# in virtual time, with the music whatever card build/run/PIM.CFG names.
video: $(RUN_DIR)
	cd $(RUN_DIR) && ../release/src/app/vunt-record VUNT.mp4

asan: deps-test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The tests built optimised as well (not run again): keeps every configuration compiling.
release-tests: deps-test
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)

# The browser build: SDL2, libopenmpt and zlib from Debian's source packages, built
# once per machine for WebAssembly into ~/.cache/vunt (build/webdeps/prefix links
# there); the page's folder is build/web.
# Debian's emscripten needs Debian's JavaScript modules whatever node is first.
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: deps-web
	$(WEB_ENV) JOBS=$(JOBS) tools/web/build_deps.sh
	$(WEB_ENV) emcmake cmake $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) \
	  -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(WEB_ENV) cmake --build build/wasm -j $(JOBS)

# Windows: SDL2, libopenmpt, libpng and zlib from Debian's source packages, built
# once per machine with MinGW-w64 into ~/.cache/vunt (build/mingwdeps/prefix links
# there); the programs and their tests in build/mingw, the zip in build/windows.
# The native tools make the music, the picture, the gallery's files and the icon.
# WINDOWS_NATIVE names the native build whose tools are used (make test passes its
# release-tests build, which has them, so that no other native build is made).
WINDOWS_BUILD := build/mingw
WINDOWS_NATIVE ?= release
windows: deps-windows $(WINDOWS_NATIVE)
	JOBS=$(JOBS) tools/windows/build_deps.sh
	mkdir -p $(WINDOWS_BUILD)/icons
	build/$(WINDOWS_NATIVE)/tools/assets/make_assets $(WINDOWS_BUILD)/icons >/dev/null
	build/$(WINDOWS_NATIVE)/tools/icons/make_icons $(WINDOWS_BUILD)/icons/ZOK.PCX $(WINDOWS_BUILD)/icons
	tools/windows/make_ico.py $(WINDOWS_BUILD)/vunt.ico $(WINDOWS_BUILD)/icons/vunt-48.png \
	  $(WINDOWS_BUILD)/icons/vunt-128.png $(WINDOWS_BUILD)/icons/vunt-256.png
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPIM_TESTS=ON -DPIM_NATIVE_BUILD=$(CURDIR)/build/$(WINDOWS_NATIVE) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	tools/windows/make_zip.sh $(WINDOWS_BUILD) build/$(WINDOWS_NATIVE) $(CURDIR)/build/windows

# The Windows layer's unit tests and the programs under Wine, on private X servers.
windows-test: windows
	ctest --test-dir $(WINDOWS_BUILD) -L wine --output-on-failure

# The page's test runs alone after the others (it is timed against the clock and
# needs the cores to itself), also when one of them failed; so do the Wine tests.
test: asan release-tests web
	$(MAKE) windows WINDOWS_NATIVE=release-tests
	@rc=0; ctest --preset asan -j $(JOBS) -LE web || rc=1; \
	ctest --preset asan -L web --output-on-failure || rc=1; \
	ctest --test-dir $(WINDOWS_BUILD) -L wine --output-on-failure || rc=1; exit $$rc

# The page in headless chromium against the sanitizer build's headless runs.
web-test: asan web
	ctest --preset asan -L web --output-on-failure

bench: deps-bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && PIM_ASSETS=$(CURDIR)/$(RUN_DIR) "$$b"; done

# Every fuzz target runs FUZZ_SECONDS (default 60) from its seeds; any finding fails.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_all.sh build/fuzz

docs: deps-docs
	cmake --preset release >/dev/null
	cmake --build --preset release --target docs

clean:
	rm -rf build
