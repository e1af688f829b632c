# make        builds the DLL, the stand-in programs and both test layers
# make test   installs what is missing, builds, runs every test
# make demo   installs what is missing, builds, runs the demo under Wine
# make fuzz   installs what is missing, runs each fuzz target for FUZZ_RUNS executions
# make dist   builds and writes build/dist/VTLSetup-<version>.zip; signed with
#             SIGN_PFX=<file> SIGN_PASSWORD_FILE=<file> [SIGN_TIMESTAMP_URL=<url>]
BUILD      := build
WIN32_DIR  := $(BUILD)/win32
NATIVE_DIR := $(BUILD)/native
FUZZ_DIR   := $(BUILD)/fuzz
FUZZ_RUNS  ?= 1000000
PREFIX     := $(abspath $(BUILD)/wineprefix)
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

export VTL_WINEPREFIX := $(PREFIX)
# Passed to the signing step through the environment: file names only.
export SIGN_PFX SIGN_PASSWORD_FILE SIGN_TIMESTAMP_URL

.PHONY: all build fuzz-build deps prefix test demo fuzz dist clean

all: build

deps:
	@sh scripts/install-deps.sh

build:
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(WIN32_DIR) -j $(JOBS)
	cmake -S . -B $(NATIVE_DIR) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(NATIVE_DIR) -j $(JOBS)

fuzz-build:
	cmake -S . -B $(FUZZ_DIR) -DVTL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS)

prefix:
	@sh scripts/wine-prefix.sh $(PREFIX)

test: deps
	$(MAKE) build
	$(MAKE) prefix
	cd $(NATIVE_DIR) && ctest --output-on-failure
	$(MAKE) fuzz-build
	cd $(FUZZ_DIR) && ctest --output-on-failure
	cd $(WIN32_DIR) && ctest --output-on-failure; status=$$?; WINEPREFIX=$(PREFIX) wineserver -k 2>/dev/null; exit $$status

demo: deps
	$(MAKE) build
	$(MAKE) prefix
	sh scripts/demo.sh $(WIN32_DIR)/bin; status=$$?; WINEPREFIX=$(PREFIX) wineserver -k 2>/dev/null; exit $$status

fuzz: deps
	$(MAKE) fuzz-build
	sh scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_RUNS)

dist: deps
	$(MAKE) build
	sh scripts/dist.sh $(WIN32_DIR) $(BUILD)/dist

clean:
	rm -rf $(BUILD)
