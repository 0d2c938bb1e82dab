# Entry points for a fresh Debian machine: `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
SANITIZER_PRESETS ?= asan tsan

.PHONY: setup configure build run test test-release test-sanitizers bench fuzz clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset release

build: configure
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/Classes/orvex-player

# The whole suite in Release (assertions on), each benchmark once briefly, then the foundation under
# the sanitizers.
test: test-release test-sanitizers

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitizers: setup
	@set -e; for p in $(SANITIZER_PRESETS); do \
	  cmake --preset $$p; \
	  cmake --build --preset $$p -j $(JOBS); \
	  ctest --preset $$p -j $(JOBS); \
	done

# Full benchmark runs with their ratios (not part of the tests).
bench: build
	@for b in build/release/bench/*/*_bench; do $$b; done

# Every fuzz target for FUZZ_SECONDS each, built with clang and libFuzzer. New inputs go to
# build/fuzz/corpus/<target>/ (the committed seeds stay as they are); a finding stops that target and
# leaves its reproducer in build/fuzz/findings/<target>/, to be fixed and committed to fuzz/corpus/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = type_tree streamed matching metadata engine_text runtime_text

fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build
