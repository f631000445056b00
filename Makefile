# Tavrion's everyday commands. Each installs what is missing first (scripts/install-deps.sh).
#   make run    build and start Tavrion
#   make test   build and run every test
PRESET ?= default

.PHONY: all deps build run test asan bench clean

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

asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build
