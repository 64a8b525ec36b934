# SPDX-License-Identifier: MIT
# The two commands of the README, wrapped around the CMake presets.
#   make run   installs what is missing, builds Release and starts the window (scripts/run)
#   make test  installs what is missing and runs every check and test suite headless (scripts/test)
#   make windows  builds the Windows zip and installer into build/mingw/ (scripts/build-windows)
.PHONY: run test deps build-release test-asan test-nosan test-package test-debian-source \
	test-windows windows test-reproducible format-check lint bench clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

run: deps build-release
	./build/release/app/quorvane

# Installs what is missing. scripts/run installs first, where make itself may be missing, and
# passes DEPS_INSTALLED=1 so that it is not done twice.
deps:
	$(if $(DEPS_INSTALLED),,./scripts/install-deps)

build-release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

format-check:
	./scripts/check-format

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The tests that the sanitizers would get in the way of (they own the fatal signals) run on a
# build without them.
test-nosan:
	cmake --preset nosan
	cmake --build --preset nosan -j $(JOBS)
	ctest --preset nosan -j $(JOBS)

# The Debian packages as a distribution would take them, from the Release build: lintian on both
# .deb files, hardening-check on both programs.
test-package: build-release
	ctest --preset release -L release -j $(JOBS)

# The source package and the binary packages from debian/, as a distribution builds them
# (dpkg-buildpackage in a copy of the checkout, with the tests and under nocheck), checked by
# lintian and blhc.
test-debian-source:
	JOBS=$(JOBS) ./tests/packaging/check-debian-source.sh

# ShellCheck on our shell scripts; clang-tidy and cppcheck on our own sources, with the asan
# build's compile commands.
lint: test-asan
	./scripts/lint build/asan

# The Windows build, made on Linux with MinGW against Qt and libsodium built from Debian's
# sources (cached outside the checkout), with its tests run under Wine.
test-windows:
	JOBS=$(JOBS) ./scripts/test-windows

# The portable zip and the per-user installer, in build/mingw/.
windows:
	JOBS=$(JOBS) ./scripts/build-windows

# The four packages (two .deb, the Windows zip and installer) built a second time from a copy of
# the checkout in another folder must be the same bytes as those of build/release and build/mingw.
test-reproducible: build-release
	JOBS=$(JOBS) ./scripts/build-windows
	JOBS=$(JOBS) ./tests/packaging/check-reproducible.sh

test: deps format-check test-asan test-nosan test-package test-debian-source lint test-windows \
	test-reproducible

# Start-up, memory, Generate latency and the composer against pwgen: one table.
bench: deps
	./bench/run

clean:
	rm -rf build
