# make run   - install what is missing, build, generate the assets, start the intro
# make test  - the same set-up, then a sanitizer build and every test (unit and e2e)
# make web   - the intro and the gallery for a web browser, in build/web/
# make gallery, make video, make bench, make fuzz - the effects gallery, the intro as a
#   video file (build/run/VUNT.mp4), benchmarks, fuzzing
# make install, make uninstall - into PREFIX (default ~/.local): the intro and the gallery
#                for the desktop, and the effects library (headers, libraries, CMake
#                package, pkg-config file)
# make docs    - the library's reference (HTML, Doxygen) in build/release/docs/html

PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libopenmpt-dev libncurses-dev \
            googletest libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libpixman-1-dev \
            xvfb xauth xdotool imagemagick tmux clang libclang-rt-14-dev \
            zlib1g-dev console-setup-linux desktop-file-utils doxygen \
            libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libswscale-dev \
            emscripten dpkg-dev chromium python3
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
RUN_DIR := build/run

.PHONY: deps release asan release-tests run test gallery web video bench fuzz install uninstall docs clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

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
install: release
	tools/install.sh install "$(PREFIX)" build/release/src/app/pim build/release/src/app/gallery \
	  build/release/tools/assets/make_assets build/release/tools/gallery_assets/make_gallery_assets \
	  build/release/tools/icons/make_icons
	cmake --install build/release --prefix "$(PREFIX)" --component library

# Both parts are taken away even when one of them is not there.
uninstall:
	@rc=0; tools/install.sh uninstall "$(PREFIX)" || rc=1; \
	cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake || rc=1; exit $$rc

run: $(RUN_DIR)
	cd $(RUN_DIR) && ../release/src/app/pim

gallery: $(RUN_DIR)
	@if [ -x build/release/tools/gallery_assets/make_gallery_assets ]; then \
	  build/release/tools/gallery_assets/make_gallery_assets $(RUN_DIR); fi
	cd $(RUN_DIR) && ../release/src/app/gallery

# The intro as a video file: build/run/VUNT.mp4, 1920x1080 H.264 + AAC, rendered
# in virtual time (sound settings from build/run/PIM.CFG when it is there).
video: $(RUN_DIR)
	cd $(RUN_DIR) && ../release/src/app/record VUNT.mp4

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The tests built optimised as well (not run again): keeps every configuration compiling.
release-tests: deps
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)

# The browser build: SDL2, libopenmpt and zlib from Debian's source packages, built
# once for WebAssembly under build/webdeps; the page's folder is build/web.
# Debian's emscripten needs Debian's JavaScript modules whatever node is first.
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	$(WEB_ENV) JOBS=$(JOBS) tools/web/build_deps.sh
	$(WEB_ENV) emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(WEB_ENV) cmake --build build/wasm -j $(JOBS)

test: asan release-tests web
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && PIM_ASSETS=$(CURDIR)/$(RUN_DIR) "$$b"; done

# Every fuzz target runs FUZZ_SECONDS (default 60) from its seeds; any finding fails.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_all.sh build/fuzz

docs: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target docs

clean:
	rm -rf build
