# The front door: `make run`, `make test`, `make bench`.
BUILD ?= build
JOBS ?= $(shell nproc)
HOME_DIR ?=
# The programs `make bench` builds and runs.
BENCH_TARGETS := druvo_bench druvo_deck_memory druvo_idle_floor druvo_x_floor druvo_x_hand druvo_key_latency druvo
# What `make test` builds: everything, the benchmarks' programs among it (not
# run), so nothing stops compiling unseen.
TEST_TARGET := all $(BENCH_TARGETS)
CMAKE_FLAGS += -DDRUVO_BENCH=ON
# The files of a folder compile together in batches; UNITY=0 compiles each
# file alone (for debugging, or to see a missing #include that a batch hides).
UNITY ?= 1
UNITY_SWITCH := $(if $(filter 0,$(UNITY)),OFF,ON)
CMAKE_FLAGS += -DDRUVO_UNITY=$(UNITY_SWITCH) -DDRUVO_UNITY_TESTS=$(UNITY_SWITCH)
# One clang build with ASan and UBSan serves the sanitizer test pass and the
# fuzz targets (`make fuzz`), so CI compiles the program twice, not three times.
SANITIZE_BUILD := build-sanitize
# Its tests run four processes per test executable rather than one per
# suite: an ASan process costs about 0.3 s of CPU before its first test.
SANITIZE_FLAGS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
                  -DDRUVO_SANITIZE=ON -DDRUVO_FUZZ=ON -DDRUVO_TEST_SHARDS=4 -DDRUVO_BENCH=OFF
ifeq ($(SANITIZE),1)
BUILD := $(SANITIZE_BUILD)
CMAKE_FLAGS += $(SANITIZE_FLAGS)
# The second pass builds only what the tests run.
TEST_TARGET := druvo_tests
endif

FUZZ_SECONDS ?= 60

.PHONY: deps configure build run test bench fuzz goldens clean install uninstall

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The user's decks, accounts and settings live outside the build tree, so
# that `make clean` or a deleted build folder never takes them.
XDG_DATA_HOME ?=
DATA_HOME := $(if $(filter /%,$(XDG_DATA_HOME)),$(XDG_DATA_HOME),$(HOME)/.local/share)
PROGRAM_FOLDER := $(if $(HOME_DIR),$(HOME_DIR),$(DATA_HOME)/druvo)

# Only the program: the tests are not needed to start it. Start-up puts the
# Bridge page into a program folder that has none.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target druvo
	@mkdir -p "$(PROGRAM_FOLDER)"
	./$(BUILD)/druvo --home "$(PROGRAM_FOLDER)"

# The program, its sprites and Bridge page (PREFIX/share/druvo), a desktop
# entry and its icon; DESTDIR stages it elsewhere. What is installed is the
# Release build of a folder of its own, stripped: the everyday build keeps
# its line tables for backtraces, which a user's copy does not need. The
# files installed are listed in $(INSTALL_BUILD)/install_manifest.txt, and
# the DESTDIR and the folders the install made in install_record.txt beside
# it; `make uninstall` removes both once it has taken them all away.
PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_BUILD := build-release
install: deps
	@cmake -S . -B $(INSTALL_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS) --target druvo
	@./scripts/install.sh "$(INSTALL_BUILD)" "$(PREFIX)" "$(DESTDIR)"

# The install's prefix is read from its manifest; DESTDIR is given again (a
# wrong one removes nothing and is told the install's own).
uninstall:
	@./scripts/uninstall.sh "$(INSTALL_BUILD)/install_manifest.txt" "$(DESTDIR)"

test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(TEST_TARGET)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRUVO_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target $(BENCH_TARGETS)
	./build-bench/bench/druvo_bench $(BENCH_ARGS)
	./build-bench/bench/druvo_deck_memory
	./bench/idle_cpu.sh build-bench/druvo
	./bench/key_latency.sh build-bench/druvo

# Rewrites the golden images of tests/goldens/ from what the ui tests draw now,
# the Xvfb runs' among them (they skip where no Xvfb is installed).
# The only way they change: look at every new or changed PNG before committing.
goldens: configure
	@cmake --build $(BUILD) -j $(JOBS) --target druvo_tests_ui druvo_tests_ui_xvfb
	@cd $(BUILD)/tests && DRUVO_WRITE_GOLDENS=1 ./druvo_tests_ui --gtest_brief=1
	@cd $(BUILD)/tests && DRUVO_WRITE_GOLDENS=1 ./druvo_tests_ui_xvfb --gtest_brief=1
	@git status --short tests/goldens

# Every target of fuzz/ built in the sanitizer build (libFuzzer, ASan,
# UBSan) and run FUZZ_SECONDS each.
fuzz: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja $(CMAKE_FLAGS) $(SANITIZE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target fuzz_targets
	@./fuzz/run.sh $(SANITIZE_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize build-bench build-fuzz build-release
