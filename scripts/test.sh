#!/usr/bin/env bash
# Fresh Debian machine to passing tests: packages, a sanitizer build with warnings as errors, ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
jobs=$(nproc)
# The benchmarks are built in the same tree (never run here), so a change of a job's interface that
# breaks one fails this build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DKDXML_SANITIZE=ON -DKDXML_WERROR=ON -DKDXML_TESTS=ON -DKDXML_BENCH=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$((jobs * 2))" --output-on-failure --timeout 300
# The import fuzzer on its seed corpus, for a bounded time.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz.sh
