# Tavrion's everyday commands. Each installs what is missing first (scripts/install-deps.sh).
#   make run    build and start Tavrion
#   make test   build and run every test (with the tools that the format tests hand their
#               outputs to: the latex, provers and schema groups)
#   make screenshot  retake docs/screenshot.png (the window under Xvfb)
#   make bench  build and run the benchmarks against their targets, then time whole processes
#               against their references (BENCH_ROUNDS rounds, 40), the search against
#               itself and clingo (bench/search-bench.sh, the bench group), merge against the
#               search it merges (bench/merge-bench.sh) and shards (bench/shard-bench.sh)
#   make slurm-test  a search as a Slurm job array on a private single-host Slurm (as root)
#   make bench-resolve  resolve's given-clause loop beside E (eprover) on the sets of
#               bench/resolve_sets.py (BENCH_SECONDS a run, 60; BENCH_RESOLVE_ROUNDS, 3)
#   make fuzz   run each fuzz target for FUZZ_SECONDS (30) from the committed seeds
#   make valgrind, make tidy, make format-check   memcheck, clang-tidy, clang-format checks
#   make format reformat the sources in place
#   make windows       cross-build for Windows (build/windows/bin/*.exe)
#   make windows-test  build for Windows and run its tests under wine
#   make screenshot-windows  retake docs/screenshot-windows.png (the Windows window under wine)
#   make package       the .deb and the .tar.gz, stripped (build/release/packages/)
#   make windows-package  the Windows .zip, stripped (build/windows-release/packages/)
#   make package-test, make windows-package-test  install the .deb with apt-get, run it and
#                      remove it; unpack the .zip and run it under wine
# PRESET (default) chooses the CMake preset for build, run, test, bench, valgrind and tidy.
PRESET ?= default
FUZZ_SECONDS ?= 30
BENCH_ROUNDS ?= 40
BENCH_SECONDS ?= 60
BENCH_RESOLVE_ROUNDS ?= 3

.PHONY: all deps build run test slurm-test asan bench bench-resolve fuzz valgrind tidy format-check format screenshot \
	windows windows-test screenshot-windows package windows-package package-test \
	windows-package-test clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

run: build
	@scripts/run.sh build/$(PRESET)/bin

test: build
	@scripts/install-deps.sh latex provers schema packages parallel bench
	ctest --preset $(PRESET)

slurm-test: build
	@scripts/install-deps.sh shards
	tests/shards-slurm.sh build/$(PRESET)/bin/tavrion-batch . || [ $$? -eq 77 ]

screenshot: build
	scripts/screenshot.sh build/$(PRESET)/bin docs/screenshot.png

asan:
	$(MAKE) test PRESET=asan

bench: build
	@test -x build/$(PRESET)/bench/tavrion_bench || \
	  { echo "The $(PRESET) preset builds no benchmarks" >&2; exit 1; }
	build/$(PRESET)/bench/tavrion_bench
	build/$(PRESET)/bench/tavrion_process_bench --rounds $(BENCH_ROUNDS)
	@scripts/install-deps.sh bench
	bench/search-bench.sh build/$(PRESET)
	bench/merge-bench.sh build/$(PRESET)
	bench/shard-bench.sh build/$(PRESET)

bench-resolve: build
	@scripts/install-deps.sh prover
	bench/resolve_vs_eprover.py build/$(PRESET) --seconds $(BENCH_SECONDS) \
	  --rounds $(BENCH_RESOLVE_ROUNDS)

fuzz: deps
	scripts/fuzz.sh $(FUZZ_SECONDS)

# The tests labelled memcheck (tests/CMakeLists.txt), which the test presets leave out.
valgrind: build
	ctest --test-dir build/$(PRESET) --label-regex '^memcheck$$' --output-on-failure \
	  --no-tests=error -j 8

tidy: build
	scripts/tidy.sh build/$(PRESET)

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

# The packages are built from presets of their own, the programs only and optimised, and carry
# them stripped (packaging/CMakeLists.txt).
package: deps
	@scripts/install-deps.sh packages
	cmake --preset release
	cmake --build --preset release
	cpack --config build/release/CPackConfig.cmake -B build/release/packages

windows-package:
	@scripts/install-deps.sh windows packages
	cmake --preset windows-release
	cmake --build --preset windows-release
	cpack --config build/windows-release/CPackConfig.cmake -B build/windows-release/packages

package-test: package
	scripts/package-test.sh build/release/packages

windows-package-test: windows-package
	scripts/windows-package-test.sh build/windows-release/packages

clean:
	rm -rf build
