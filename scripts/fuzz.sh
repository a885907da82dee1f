#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the import fuzzer on a seed corpus made by
# `kdxml make-sample`, for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKDXML_FUZZ=ON -DKDXML_TESTS=OFF
cmake --build build-fuzz -j "$(nproc)"
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
build-fuzz/kdxml make-sample "$corpus/tender.gxzb" --units 1 --items 2 --quotas 1
build-fuzz/kdxml make-sample "$corpus/control.gxtb" --control-price --units 2 --items 3 --quotas 1
build-fuzz/kdxml make-sample "$corpus/default.gxtb" --control-price
printf '<?xml version="1.0" encoding="GBK"?><\xbd\xa8\xc9\xe8\xcf\xee\xc4\xbf/>' > "$corpus/gbk.gxtb"
ASAN_OPTIONS=detect_leaks=1 build-fuzz/tests/fuzz/import_fuzz -max_total_time="$seconds" -max_len=65536 \
  -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
