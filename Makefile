# One entry for the three builds.
#   make native | win64 | win32 | asan | fuzz   configure and build that tree under build/
#   make all                                     the three Windows/Linux builds
#   make test                                    everything the README's test command runs
#   make demo                                    the main job against the scanner simulator
#   make screenshots                             pictures of the scan dialog into docs/
JOBS ?= 2
CMAKE ?= cmake

FLAGS_native :=
FLAGS_win64  := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake
FLAGS_win32  := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw32.cmake
FLAGS_asan   := -DK240_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
FLAGS_fuzz   := -DK240_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

.PHONY: all native win64 win32 asan fuzz test demo screenshots clean

all: native win64 win32

native win64 win32 asan fuzz:
	@test -f build/$@/Makefile || $(CMAKE) -S . -B build/$@ $(FLAGS_$@)
	$(CMAKE) --build build/$@ -j$(JOBS)

test:
	scripts/test

demo:
	scripts/demo

screenshots:
	scripts/screenshots

clean:
	rm -rf build
