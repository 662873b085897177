# The two set-up commands are `make run` and `make test`; the rest serves development and CI.
BUILD_DIR    ?= build/release
TEST_DIR     ?= build/test
SANITIZE_DIR ?= build/sanitize
BENCH_DIR    ?= build/bench
JOBS         ?= $(shell nproc)
PREFIX       ?= /usr/local
CMAKE_FLAGS  := -G Ninja -DPEVROLD_WERROR=ON

.PHONY: run install uninstall deb package-check demo test test-sanitize flakiness fuzz build bench soak deps \
    deps-run deps-package format format-check clean

# `make run` installs only what building and running the program needs; the tests, benchmarks,
# fuzzing and package checks add their tools (`make deps`, which every test target runs).
deps-run:
	@scripts/install-deps run

deps-package:
	@scripts/install-deps package

deps:
	@scripts/install-deps test

# The program as it is installed: no tests and no benchmarks, so that neither their libraries nor
# their tools are needed, and only the targets that running and installing it need.
build: deps-run
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DPEVROLD_BUILD_TESTS=OFF -DPEVROLD_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target pevrold pevrold_man

run: build
	$(BUILD_DIR)/calc/pevrold

# The program (stripped), its help, desktop entry, description for software centres, icons and
# manual page under PREFIX, within DESTDIR when set. CMake's manifest names the files without
# DESTDIR, and every install from the build, the package's too, writes it anew: the list of what
# this install put where is kept beside it, and `make uninstall` removes exactly those files.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip
	sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt > $(BUILD_DIR)/installed_files.txt

uninstall:
	scripts/uninstall $(BUILD_DIR)/installed_files.txt

# The Debian package, pevrold_<version>-1_<architecture>.deb in BUILD_DIR, installing under /usr.
deb: deps-package build
	cd $(BUILD_DIR) && cpack -G DEB

# Installs and removes the program, and builds, installs and removes its package, checking each
# step (CI runs it; it changes the machine only while it runs).
package-check: deps
	scripts/check-package

# The control demo: every standard control in one dialog, on the desktop.
demo: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target pevrold_demo
	$(BUILD_DIR)/platform/pevrold_demo

# Builds from nothing and runs every test.
test: deps
	rm -rf $(TEST_DIR)
	cmake -S . -B $(TEST_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

# The end-to-end tests REPEATS times while a build keeps every core busy, with each test's
# failures counted; any failure fails the target. Run it before saying a change to a display, a
# window or an end-to-end test is done.
REPEATS ?= 20
flakiness: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(TEST_DIR) -j $(JOBS)
	scripts/flakiness $(TEST_DIR) $(REPEATS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
test-sanitize: deps
	rm -rf $(SANITIZE_DIR)
	cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DPEVROLD_SANITIZE=ON \
	    -DPEVROLD_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    LSAN_OPTIONS=print_suppressions=0:suppressions=$(CURDIR)/tests/e2e/host_libraries.supp \
	    ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Bounded runs of the fuzz targets (fuzz/; libFuzzer, clang): the decimal reader, alone and against
# strtod and strtold, the decimal arithmetic, GuiString against std::string, the help-library
# reader, the D-Bus message reader of the displays' bus client, the message-file reader with
# DosGetMessage, the face memory kept between starts, the image file reader, and keys and pastes
# into entry fields read by the calculator. All come from one clang build of the tree
# instrumented for fuzzing. Targets with seeds start from a corpus their script writes. The runs
# bounded by time take FUZZ_TIME seconds each, so that the whole stays within about eight minutes
# on two cores, the build of the tree included.
FUZZ_DIR ?= build/fuzz
FUZZ_TIME ?= 30
FUZZ_BIN = $(FUZZ_DIR)/tree/fuzz
# Runs a target on a fresh corpus from its seed script:
# $(call fuzz_corpus,<target>,<script>,<options>[,<environment of the run>]).
fuzz_corpus = rm -rf $(FUZZ_DIR)/$(1)_seeds $(FUZZ_DIR)/$(1)_corpus && \
    scripts/$(2) $(FUZZ_DIR)/$(1)_seeds && mkdir -p $(FUZZ_DIR)/$(1)_corpus && \
    $(4) $(FUZZ_BIN)/$(1) $(FUZZ_DIR)/$(1)_corpus $(FUZZ_DIR)/$(1)_seeds -seed=1 \
    -print_final_stats=1 -max_total_time=$(FUZZ_TIME) $(3)
fuzz: deps
	cmake -S . -B $(FUZZ_DIR)/tree $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DPEVROLD_FUZZ=ON -DPEVROLD_BUILD_TESTS=OFF -DPEVROLD_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR)/tree --target fuzz_targets -j $(JOBS)
	$(FUZZ_BIN)/decimal_fuzz -runs=200000 -max_len=300 -seed=1
	$(FUZZ_BIN)/decimal_arithmetic_fuzz -runs=100000 -max_total_time=$(FUZZ_TIME) -max_len=600 \
	    -seed=1
	$(FUZZ_BIN)/help_library_fuzz -runs=200000 -max_len=2000 -seed=1
	$(FUZZ_BIN)/dbus_message_fuzz -runs=2000000 -max_total_time=$(FUZZ_TIME) -max_len=4096 -seed=1
	$(call fuzz_corpus,decimal_strtod_fuzz,decimal-corpus,-dict=fuzz/decimal.dict -max_len=400)
	$(call fuzz_corpus,gui_string_fuzz,gui-string-corpus,-max_len=2000)
	$(call fuzz_corpus,message_file_fuzz,message-file-corpus,-dict=fuzz/message_file.dict -max_len=2000)
	$(call fuzz_corpus,face_memory_fuzz,face-memory-corpus,-dict=fuzz/face_memory.dict -max_len=2000)
	$(call fuzz_corpus,image_file_fuzz,image-file-corpus,-max_len=2048)
	$(call fuzz_corpus,entry_field_fuzz,entry-field-corpus,-max_len=1500,\
	    LSAN_OPTIONS=print_suppressions=0:suppressions=$(CURDIR)/tests/e2e/host_libraries.supp)

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DPEVROLD_BUILD_TESTS=OFF -DPEVROLD_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/distributions_bench --benchmark_format=json \
	    --benchmark_out=$(BENCH_DIR)/bench.json --benchmark_out_format=json > /dev/null
	scripts/bench-table $(BENCH_DIR)/bench.json
	$(BENCH_DIR)/bench/decimal_bench
	$(BENCH_DIR)/bench/display_bench
	$(BENCH_DIR)/bench/calculator_bench
	$(BENCH_DIR)/bench/startup_bench
	$(BENCH_DIR)/bench/startup_bench --accessibility

# A million of the monkey's events on the whole program in an optimised build, with the memory,
# records, images and windows the process holds after every hundred thousand; fails when they
# grow.
soak: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DPEVROLD_BUILD_TESTS=OFF -DPEVROLD_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target soak_bench
	$(BENCH_DIR)/bench/soak_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
