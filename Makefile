# Set-up, build, run and test Tonaro on Debian 12.
#   make run [FILE=song.flac] installs what is missing, builds, opens FILE (or the drop zone)
#   make test                 installs what is missing, builds, runs every test (also under ASan/UBSan), checks the package

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1600x1000x24"

.PHONY: all deps configure build run test test-release test-sanitized test-fuzz clean

all: build

deps:
	@bash deps/install.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Without FILE the program opens on its drop zone.
run: build
	$(BUILD_DIR)/tonaro $(if $(FILE),"$(FILE)",)

test: test-release test-sanitized test-fuzz test-package

test-release: build
	cd $(BUILD_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS)

# The analysis side, the command-line tool and the application libraries that need no Qt Quick (without the
# desktop program) once more with AddressSanitizer and UndefinedBehaviorSanitizer, leak check included; the
# command-line tests run the sanitized tonaro-cli.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan-suppressions.txt:print_suppressions=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitized: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONARO_BUILD_APP=OFF -DTONARO_BUILD_CLI=ON \
		-DTONARO_BUILD_APP_LIBRARIES=ON -DTONARO_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# A short libFuzzer run over the DSF and DSDIFF readers and over the whole decoder registry (longer runs by
# hand: build-fuzz/DSFReaderFuzzer -max_total_time=600 fuzz/corpus/dsf). clang++ and its libFuzzer runtime come
# from deps/debian-packages.txt; without them this fails rather than passing untested.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
test-fuzz: deps
	@command -v clang++ >/dev/null || { echo "Falta clang++ (paquete clang): no se puede compilar la prueba de fuzzing" >&2; exit 1; }
	cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus-dsf $(FUZZ_DIR)/corpus-dff $(FUZZ_DIR)/corpus-registry
	$(FUZZ_DIR)/DSFReaderFuzzer -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(FUZZ_DIR)/corpus-dsf fuzz/corpus/dsf
	$(FUZZ_DIR)/DSDIFFReaderFuzzer -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(FUZZ_DIR)/corpus-dff fuzz/corpus/dff
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan-suppressions.txt:print_suppressions=0 \
		$(FUZZ_DIR)/DecoderRegistryFuzzer -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
		-timeout=30 $(FUZZ_DIR)/corpus-registry fuzz/corpus/registry

# Packaging targets (package, test-package) live with the packaging files.
-include packaging/package.mk

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
