# Tavrion's everyday commands. Each installs what is missing first (scripts/install-deps.sh).
#   make run    build and start Tavrion
#   make test   build and run every test
#   make screenshot  retake docs/screenshot.png (the window under Xvfb)
PRESET ?= default

.PHONY: all deps build run test asan bench screenshot clean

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

clean:
	rm -rf build
