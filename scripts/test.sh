#!/usr/bin/env bash
# Fresh Debian machine to passing tests: packages, one build with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors, ctest, then the fuzz targets of the same build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
jobs=$(nproc)
# One compilation for everything: the libraries of src/ carry the fuzzer's coverage, and the tests, the
# benchmarks (built, never run here, so a change of a job's interface that breaks one fails this build)
# and the fuzz targets link the same objects. Line tables are all the sanitizers' reports need; with no
# compiler cache here, the third-party headers are precompiled. The tests' own code is not optimised (it
# compiles in half the time and only drives the program), and the programs are linked at a fixed
# address: a sanitized program, started thousands of times by the tests, then has no relocations to
# apply as it starts.
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DKDXML_TEST_CODE_OPTIONS=-O0 -DCMAKE_EXE_LINKER_FLAGS=-no-pie \
  -DKDXML_SANITIZE=ON -DKDXML_FUZZ=ON -DKDXML_WERROR=ON -DKDXML_TESTS=ON -DKDXML_BENCH=ON -DKDXML_PCH=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$((jobs * 2))" --output-on-failure --timeout 300
# The fuzz targets on their seed corpora, for a bounded time, from the tree just built.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} KDXML_FUZZ_BUILD_DIR=build-test scripts/fuzz.sh
