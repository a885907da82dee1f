#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them on seed corpora made by `kdxml make-sample`,
# sharing one bounded time (FUZZ_SECONDS, default 60): the headless import, then the browse windows'
# loads of both standards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKDXML_FUZZ=ON -DKDXML_TESTS=OFF
cmake --build build-fuzz -j "$(nproc)"
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
sample() { build-fuzz/kdxml make-sample "$@" > /dev/null; }
# Small seeds (under -max_len): a tender, a control-price file, one file per section of a unit, and
# a file declared and written in GBK.
sample "$corpus/tender.gxzb" --units 1 --items 2 --quotas 1
sample "$corpus/control.gxtb" --control-price --units 2 --items 3 --quotas 1
sections=(取费标准 费用汇总 分部分项 措施项目 其他项目 计日工 工料机汇总 甲方指定评标材料 甲方指定暂估价材料
          发包人提供材料和工程设备一览表 承包人提供主要材料和工程设备)
for i in "${!sections[@]}"; do
  sample "$corpus/section-$i.gxtb" --control-price --units 1 --items 3 --quotas 1 --section "${sections[$i]}"
done
sed '1s/encoding="UTF-8"/encoding="GBK"/' "$corpus/control.gxtb" | iconv -f UTF-8 -t GB18030 > "$corpus/gbk.gxtb"
printf '<?xml version="1.0" encoding="GBK"?><\xbd\xa8\xc9\xe8\xcf\xee\xc4\xbf/>' > "$corpus/gbk-root.gxtb"
# Small national filing files for the browse loads.
national=build-fuzz/corpus-national
staging=build-fuzz/corpus-staging
rm -rf "$national" "$staging" && mkdir -p "$national" "$staging"
sample "$national/national.xml" --national --units 1 --items 2 --quotas 1
sample "$national/national-2.xml" --national --units 2 --items 1 --quotas 0
# Every run writes a project with SQLite, which syncs to disk: a memory file system keeps the runs fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Any crash, sanitizer report, leak, run over 30 s or memory over 2 GB ends the run with an error.
# The time is split between the targets; new inputs of the browse loads go to their own folder.
import_seconds=$(( (seconds + 1) / 2 ))
staging_seconds=$(( seconds - import_seconds ))
run_fuzzer() {
  local target=$1 time=$2
  shift 2
  ASAN_OPTIONS=detect_leaks=1 "build-fuzz/tests/fuzz/$target" -max_total_time="$time" -max_len=65536 \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$@"
}
run_fuzzer import_fuzz "$import_seconds" "$corpus"
run_fuzzer staging_load_fuzz "$staging_seconds" "$staging" "$corpus" "$national"
