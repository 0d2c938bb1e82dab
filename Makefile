# Entry points for a fresh Debian machine: `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test test-full test-release test-sanitizers bench fuzz clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset release

build: configure
	cmake --build --preset release -j $(JOBS)

# `make run`: builds the player alone (not the tests and benchmarks), bakes the game's data folder, then
# plays it (scripts/run-game.sh): in a window when a display is present, until it is closed; headless
# otherwise, for FRAMES frames (300 by default), the last one written to SCREENSHOT, its path printed.
# FRAMES with a display runs that many frames in the window and writes the last one too.
FRAMES ?=
SCREENSHOT ?= build/release/frame.png
run: configure
	cmake --build --preset release -j $(JOBS) --target orvex-player orvex_game_data
	FRAMES=$(FRAMES) SCREENSHOT=$(abspath $(SCREENSHOT)) bash scripts/run-game.sh build/release

# What `make test` runs, one test preset after the other:
#   release    builds everything but the fuzz replays (assertions on) and runs every test, each benchmark
#              once briefly among them;
#   asan       AddressSanitizer with UndefinedBehaviorSanitizer: every engine and runtime test executable,
#              with every test but the pure arithmetic ones (COMPUTE in cmake/OrvexTesting.cmake) and the
#              Python checks (label "python"), which run no engine code, and the fuzz corpora's replays,
#              which only this build runs;
#   tsan       ThreadSanitizer: builds and runs only the tests labelled "threads".
# A new multi-threaded suite gets the "threads" label from the THREADED list of its executable's
# orvex_discover_tests() call in tests/**/CMakeLists.txt (see cmake/OrvexTesting.cmake); a file in a folder
# listed there (Threads/, Jobs/) has it already.
# `make test-full` runs every test under both sanitizers as well. Both end with the time of each stage.
TEST_PRESETS ?= release asan tsan
FULL_TEST_PRESETS ?= release asan-full tsan-full
STAGE_TIMES := build/stage-times.txt

# $(call run_test_presets,<test presets>): configure, build and test each preset in turn, stopping at the
# first failure, then print how long each stage took, failed or not, and how many of each build's
# compilations the compiler cache served (a fresh clone of a commit built before should be served nearly all).
define run_test_presets
	@mkdir -p build; : > $(STAGE_TIMES); \
	stage() { name="$$1"; shift; echo "$$*"; t0=$$(date +%s); \
	  bash scripts/cache-hits.sh snapshot build/cache-before.txt; "$$@"; rc=$$?; \
	  echo "$$name $$(( $$(date +%s) - t0 )) $$(bash scripts/cache-hits.sh since build/cache-before.txt)" >> $(STAGE_TIMES); \
	  return $$rc; }; \
	status=0; \
	stage "setup -" bash scripts/setup.sh || status=$$?; \
	for p in $(1); do \
	  [ $$status -eq 0 ] || break; \
	  stage "$$p configure" cmake --preset $$p || { status=$$?; break; }; \
	  stage "$$p build" cmake --build --preset $$p -j $(JOBS) || { status=$$?; break; }; \
	  stage "$$p tests" ctest --preset $$p -j $(JOBS) || { status=$$?; break; }; \
	done; \
	echo; echo "Stage times (seconds), with the compiler cache's hits of each build:"; \
	awk '{ cache = ""; \
	       if ($$2 == "build" && $$4 != "-") { split($$4, c, "/"); \
	         cache = sprintf("  cache %s (%.1f%%)", $$4, c[2] ? 100 * c[1] / c[2] : 100); \
	         hits += c[1]; all += c[2] } \
	       printf "  %-10s %-10s %6d%s\n", $$1, $$2, $$3, cache; total += $$3 } \
	  END { printf "  %-21s %6d  (%d min %02d s)", "total", total, total / 60, total % 60; \
	        if (all) printf "  cache %d/%d (%.1f%%)", hits, all, 100 * hits / all; printf "\n" }' $(STAGE_TIMES); \
	exit $$status
endef

test:
	$(call run_test_presets,$(TEST_PRESETS))

test-full:
	$(call run_test_presets,$(FULL_TEST_PRESETS))

test-release:
	$(call run_test_presets,release)

test-sanitizers:
	$(call run_test_presets,asan tsan)

# Full benchmark runs with their ratios (not part of the tests), BENCH_REPETITIONS repetitions each with
# the runs interleaved, ending with one table of every aim (see scripts/bench-table.sh). BENCH_PROCESSES
# rounds of every program, one round after another: on a shared virtual machine a program's speed can
# move between one process and the next far more than between the repetitions inside one, and the table
# then gives each row's median over the processes' medians beside each process's.
BENCH_REPETITIONS ?= 3
BENCH_PROCESSES ?= 1
BENCH_TABLE := build/bench-table.tsv
bench: build
	@cores=$$(nproc); load=$$(cut -d' ' -f1-3 /proc/loadavg); : > $(BENCH_TABLE); status=0; \
	for round in $$(seq 1 $(BENCH_PROCESSES)); do \
	  for b in build/release/bench/*/*_bench; do \
	    ORVEX_BENCH_TABLE=$(abspath $(BENCH_TABLE)) $$b --benchmark_repetitions=$(BENCH_REPETITIONS) \
	      --benchmark_enable_random_interleaving=true || status=$$?; \
	  done; \
	done; \
	bash scripts/bench-table.sh $(BENCH_TABLE) "$$cores" "$$load" || status=$$?; \
	exit $$status

# Every fuzz target in fuzz/ for FUZZ_SECONDS each, built with clang and libFuzzer, FUZZ_JOBS of them at
# once (FUZZ_TARGETS="a b" runs only those). New inputs go to build/fuzz/corpus/<target>/ (the committed
# seeds stay as they are); a finding stops that target and leaves its reproducer in
# build/fuzz/findings/<target>/, to be fixed and committed to fuzz/corpus/. See scripts/run-fuzz.sh for
# the limits on one input's time and memory.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(shell nproc)
FUZZ_TARGETS ?=

fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build
