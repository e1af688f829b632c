# make        builds the DLL, the stand-in programs and both test layers
# make test   installs what is missing, builds, runs every test
# make demo   installs what is missing, builds, runs the demo under Wine
# make bench  installs what is missing, builds, prints load and call costs under Wine
# make fuzz   installs what is missing, runs each fuzz target for FUZZ_RUNS executions
# make dist   builds and writes build/dist/VTLSetup-<version>.zip; signed with
#             SIGN_PFX=<file> SIGN_PASSWORD_FILE=<file> [SIGN_TIMESTAMP_URL=<url>]
# make analyse runs cppcheck and clang-tidy over the library
# make soak   calls every export SOAK_CALLS times under Wine, checking for leaks
BUILD      := build
WIN32_DIR  := $(BUILD)/win32
NATIVE_DIR := $(BUILD)/native
FUZZ_DIR   := $(BUILD)/fuzz
FUZZ_RUNS  ?= 1000000
PREFIX     := $(abspath $(BUILD)/wineprefix)
# The 64-bit (WoW64) prefix every Wine test runs in too.
PREFIX64   := $(abspath $(BUILD)/wineprefix64)
# The benchmark writes prerequisite keys: a prefix of its own keeps the
# tests' prefix clean.
BENCH_PREFIX := $(abspath $(BUILD)/benchprefix)
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SOAK_CALLS ?= 10000

export VTL_WINEPREFIX := $(PREFIX)
# Passed to the signing step through the environment: file names only.
export SIGN_PFX SIGN_PASSWORD_FILE SIGN_TIMESTAMP_URL

.PHONY: all build fuzz-build deps prefix analyse test soak demo fuzz bench dist clean

all: build

deps:
	@sh scripts/install-deps.sh

build:
	cmake --no-warn-unused-cli -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
		-DVTL_WINEPREFIX32=$(PREFIX) -DVTL_WINEPREFIX64=$(PREFIX64) >/dev/null
	cmake --build $(WIN32_DIR) -j $(JOBS)
	cmake -S . -B $(NATIVE_DIR) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(NATIVE_DIR) -j $(JOBS)

fuzz-build:
	cmake -S . -B $(FUZZ_DIR) -DVTL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS)

prefix:
	@sh scripts/wine-prefix.sh $(PREFIX) win32
	@sh scripts/wine-prefix.sh $(PREFIX64) win64

analyse: deps
	sh scripts/analyse.sh

test: deps
	sh scripts/analyse.sh
	$(MAKE) build
	$(MAKE) prefix
	cd $(NATIVE_DIR) && ctest --output-on-failure
	$(MAKE) fuzz-build
	cd $(FUZZ_DIR) && ctest --output-on-failure
	cd $(WIN32_DIR) && ctest --output-on-failure; status=$$?; WINEARCH=win32 WINEPREFIX=$(PREFIX) wineserver -k 2>/dev/null; \
		WINEARCH=win64 WINEPREFIX=$(PREFIX64) wineserver -k 2>/dev/null; exit $$status

soak: deps
	$(MAKE) build
	$(MAKE) prefix
	cd $(WIN32_DIR)/bin && VTL_SOAK_CALLS=$(SOAK_CALLS) VTL_WINE_TIMEOUT=7200 ../../../cmake/wine-run.sh \
		win32_tests.exe --gtest_color=no --gtest_filter=Soak.*; status=$$?; WINEARCH=win32 WINEPREFIX=$(PREFIX) wineserver -k 2>/dev/null; exit $$status

demo: deps
	$(MAKE) build
	$(MAKE) prefix
	sh scripts/demo.sh $(WIN32_DIR)/bin; status=$$?; WINEARCH=win32 WINEPREFIX=$(PREFIX) wineserver -k 2>/dev/null; exit $$status

bench: deps
	$(MAKE) build
	@sh scripts/wine-prefix.sh $(BENCH_PREFIX)
	VTL_WINEPREFIX=$(BENCH_PREFIX) sh scripts/bench.sh $(WIN32_DIR)/bin; status=$$?; WINEARCH=win32 WINEPREFIX=$(BENCH_PREFIX) wineserver -k 2>/dev/null; exit $$status

fuzz: deps
	$(MAKE) fuzz-build
	sh scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_RUNS)

dist: deps
	$(MAKE) build
	sh scripts/dist.sh $(WIN32_DIR) $(BUILD)/dist

clean:
	rm -rf $(BUILD)
