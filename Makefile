# The commands of the README:
#   make                       set up and build (the default)
#   make run [URL=https://…] [LIGHTHOUSE=off]
#                              build and audit a site (default: the bundled demo site);
#                              LIGHTHOUSE=off leaves Lighthouse out (about a minute, not seven)
#   make test                  build and run every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
URL ?=
LIGHTHOUSE ?=

.PHONY: run test build setup configure clean
.DEFAULT_GOAL := build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@LIGHTHOUSE="$(LIGHTHOUSE)" scripts/run "$(URL)"

test: build
	@scripts/test

clean:
	rm -rf $(BUILD)
