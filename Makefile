# Tavrion's everyday commands. Each installs what is missing first (scripts/install-deps.sh).
#   make run    build and start Tavrion
#   make test   build and run every test
#   make screenshot  retake docs/screenshot.png (the window under Xvfb)
#   make bench  build the default preset and run the benchmarks against their targets
#   make fuzz   run each fuzz target for FUZZ_SECONDS (30) from the committed seeds
#   make valgrind, make tidy, make format-check   memcheck, clang-tidy, clang-format checks
#   make format reformat the sources in place
#   make windows       cross-build for Windows (build/windows/bin/*.exe)
#   make windows-test  build for Windows and run its tests under wine
#   make screenshot-windows  retake docs/screenshot-windows.png (the Windows window under wine)
PRESET ?= default
FUZZ_SECONDS ?= 30

.PHONY: all deps build run test asan bench fuzz valgrind tidy format-check format screenshot \
	windows windows-test screenshot-windows clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

run: build
	@scripts/run.sh build/$(PRESET)/bin

test: build
	ctest --preset $(PRESET)

screenshot: build
	scripts/screenshot.sh build/$(PRESET)/bin docs/screenshot.png

asan:
	$(MAKE) test PRESET=asan

bench:
	$(MAKE) build PRESET=default
	build/default/bench/tavrion_bench

fuzz: deps
	scripts/fuzz.sh $(FUZZ_SECONDS)

valgrind:
	$(MAKE) build PRESET=default
	scripts/valgrind.sh build/default

tidy:
	$(MAKE) build PRESET=default
	scripts/tidy.sh

format-check:
	scripts/check-format.sh

format:
	scripts/check-format.sh --fix

windows:
	@scripts/install-deps.sh windows
	cmake --preset windows
	cmake --build --preset windows

windows-test: windows
	scripts/windows-test.sh

screenshot-windows: windows
	scripts/screenshot-windows.sh build/windows/bin docs/screenshot-windows.png

clean:
	rm -rf build
