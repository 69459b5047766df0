# Thin front over CMake; see README.md. No target installs packages: ./run and ./test do
# (through scripts/install-deps), and cmake names what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: configure build run test test-sanitize bench package check-package format clean

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-demo $(BUILD)

test: build
	scripts/run-tests $(BUILD)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan.
test-sanitize:
	scripts/run-sanitized-tests build-asan

bench: build
	scripts/run-benchmarks $(BUILD)

# The Debian package, in $(BUILD); check-package also unpacks and checks it.
package: build
	cmake --build $(BUILD) --target package

check-package:
	scripts/check-package $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
