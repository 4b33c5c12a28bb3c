# make run   installs what is missing, builds the program and starts it
# make test  installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
#            runs every test through ctest, the fuzz targets' corpora among them (replayed by the
#            same build)
# make bench builds the benchmarks (optimised) and runs them
# make install    builds the program and installs it for the user under PREFIX (default ~/.local), with
#                 its desktop entry (which also takes the social network's login return)
# make uninstall  removes it again
# make fuzz  builds the fuzz targets (clang, build/fuzz) and runs each for FUZZ_SECONDS, FUZZ_JOBS at a time
#            (FUZZ_TARGETS="A B" for only those)
# make tsan  builds the tests with ThreadSanitizer (build/tsan, TSAN_JOBS at a time) and runs them through
#            ctest; races in third-party libraries are suppressed in tests/tsan.supp, each with its reason
# make soak  builds the tests as make test does and runs every test entry SOAK_RUNS times in a row, two
#            busy loops beside them (pin it: taskset -c 0,1 make soak); prints each entry that failed
#            with its first failure's output (SOAK_TESTS="REGEX": only those entries). Not part of CI.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RUN_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan
TSAN_JOBS ?= 3
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_TARGETS ?=
ARGS ?=
SOAK_RUNS ?= 20
SOAK_TESTS ?=
# Ninja starts a library's compilations before the libraries it depends on are archived, which keeps all
# cores busy where make would wait at each library.
GENERATOR ?= Ninja
PREFIX ?= $(HOME)/.local

.PHONY: all deps run build test soak bench fuzz fuzz-build tsan clean install uninstall

all: build

deps:
	./scripts/install-deps.sh

$(RUN_DIR)/CMakeCache.txt:
	cmake -S . -B $(RUN_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRX_TESTS=OFF

build: deps $(RUN_DIR)/CMakeCache.txt
	cmake --build $(RUN_DIR) -j $(JOBS) --target trevanolix

run: build
	./scripts/run.sh $(RUN_DIR)/trevanolix $(ARGS)

install: build
	./scripts/install.sh install "$(PREFIX)" $(RUN_DIR)

uninstall:
	./scripts/install.sh uninstall "$(PREFIX)"

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DTRX_SANITIZE=ON

test: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

soak: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)
	./scripts/soak.sh $(TEST_DIR) $(SOAK_RUNS) $(JOBS) "$(SOAK_TESTS)"

$(BENCH_DIR)/CMakeCache.txt:
	cmake -S . -B $(BENCH_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DTRX_TESTS=OFF -DTRX_BENCH=ON

bench: deps $(BENCH_DIR)/CMakeCache.txt
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done
	@echo "== bench/scatter-bench.sh"; sh bench/scatter-bench.sh $(BENCH_DIR)/bench/scatter_png

$(FUZZ_DIR)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DTRX_TESTS=OFF -DTRX_FUZZ=ON

fuzz-build: deps $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	./fuzz/run-all.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

$(TSAN_DIR)/CMakeCache.txt:
	cmake -S . -B $(TSAN_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DTRX_TSAN=ON

tsan: deps $(TSAN_DIR)/CMakeCache.txt
	cmake --build $(TSAN_DIR) -j $(TSAN_JOBS)
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(TSAN_JOBS) -LE fuzz

clean:
	rm -rf build
