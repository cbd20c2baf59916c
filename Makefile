# The front door: `make run`, `make test`, `make bench`.
BUILD ?= build
JOBS ?= $(shell nproc)
HOME_DIR ?=
# What `make test` builds: everything, so nothing stops compiling unseen.
TEST_TARGET := all
ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CMAKE_FLAGS += -DDRUVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
# The second pass builds only what the tests run.
TEST_TARGET := druvo_tests
endif

FUZZ_SECONDS ?= 60

.PHONY: deps configure build run test bench fuzz clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/druvo $(if $(HOME_DIR),--home "$(HOME_DIR)")

test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(TEST_TARGET)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRUVO_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target druvo_bench druvo_deck_memory druvo
	./build-bench/bench/druvo_bench $(BENCH_ARGS)
	./build-bench/bench/druvo_deck_memory
	./bench/idle_cpu.sh build-bench/druvo

# Every target of fuzz/ built with clang (libFuzzer, ASan, UBSan) and run
# FUZZ_SECONDS each.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUVO_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@./fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize build-bench build-fuzz
