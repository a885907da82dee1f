#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz, or in the tree KDXML_FUZZ_BUILD_DIR names, which
# scripts/test.sh has built with them) and runs each on its seed corpus: the import fuzzer, the
# browse windows' loads of both standards and the five-point pre-check fuzzer on files made by
# `kdxml make-sample`, the conversion fuzzer on archive listings and material memos, the re-check fuzzer
# on exported files and the host's sheet blobs. The time (FUZZ_SECONDS, default 60) is shared: a third
# for the import, a sixth each for the browse loads, the five-point pre-check, the conversion and the
# re-check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
seconds=${FUZZ_SECONDS:-60}
convert_seconds=$((seconds / 6))
precheck_seconds=$((seconds / 6))
staging_seconds=$((seconds / 6))
recheck_seconds=$((seconds / 6))
import_seconds=$((seconds - convert_seconds - precheck_seconds - staging_seconds - recheck_seconds))
build=${KDXML_FUZZ_BUILD_DIR:-build-fuzz}
if [ -z "${KDXML_FUZZ_BUILD_DIR:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DKDXML_FUZZ=ON -DKDXML_TESTS=OFF -DKDXML_PCH=ON
fi
# Nothing to do when the test command has just built the tree.
cmake --build "$build" -j "$(nproc)"
corpus="$build/corpus"
rm -rf "$corpus" && mkdir -p "$corpus"
sample() { "$build/kdxml" make-sample "$@" > /dev/null; }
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
# Small national filing files for the browse loads, whose new inputs go to a folder of their own.
national="$build/corpus-national"
staging="$build/corpus-staging"
rm -rf "$national" "$staging" && mkdir -p "$national" "$staging"
sample "$national/national.xml" --national --units 1 --items 2 --quotas 1
sample "$national/national-2.xml" --national --units 2 --items 1 --quotas 0
# Deep-nesting seeds, under -max_len: divisions 1,000 deep in a regional file, sections 1,200 deep in
# a national one.
nest() {
  local open=$1 close=$2 count=$3 inner=$4 i
  for ((i = 0; i < count; ++i)); do printf '%s' "$open"; done
  printf '%s' "$inner"
  for ((i = 0; i < count; ++i)); do printf '%s' "$close"; done
}
{
  printf '<?xml version="1.0" encoding="UTF-8"?><建设项目 项目编号="P" 项目名称="深" 文件类型="1"><单位工程 工程名称="U"><分部分项>'
  nest '<分部 名称="d" 是否税前项目="false">' '</分部>' 1000 '<清单项目 编码="A" 名称="n" 单位="m" 工程量="1" 取费标准ID="1"/>'
  printf '</分部分项></单位工程></建设项目>'
} > "$corpus/deep-divisions.gxtb"
{
  printf '<?xml version="1.0" encoding="UTF-8"?><ConstructionProject Name="深"><ConstructionSummary><ConstructionCost><ProjectInstallationWorkCost>'
  nest '<SectionalWorks Name="s">' '</SectionalWorks>' 1200 '<UnitWorks Number="U" Name="U"/>'
  printf '</ProjectInstallationWorkCost></ConstructionCost></ConstructionSummary></ConstructionProject>'
} > "$national/deep-sections.xml"
# Every run writes a project with SQLite, which syncs to disk: a memory file system keeps the runs fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Conversion seeds: listings as the archiver prints them (a plain entry, a link, an entry leaving the
# folder) and the material memos of an old project's quota rows.
convert_corpus="$build/corpus-convert"
rm -rf "$convert_corpus" && mkdir -p "$convert_corpus"
printf 'Path = 000.GC\nSize = 120\nAttributes = A -rw-r--r--\n\nPath = 单位1/工程库.DB\nSize = 8192\n' \
  > "$convert_corpus/listing-plain"
printf 'Path = up\nSize = 0\nMode = lrwxrwxrwx\nSymbolic Link = ../etc\n' > "$convert_corpus/listing-link"
printf 'Path = a/../../x\r\nSize = 1\r\n' > "$convert_corpus/listing-escape"
printf 'm3\n12.3456789' > "$convert_corpus/quantity"
project="$build/seed-project"
rm -rf "$project"
"$build/kdxml" make-project "$project" --version V2010 --units 1 --items 3 --quotas 2 > /dev/null
for db in "$project"/*/工程库.DB; do
  unit=$(basename "$(dirname "$db")")
  sqlite3 "$db" "SELECT writefile('$convert_corpus/memo-$unit-' || rowid, 材料) FROM 清单表 WHERE length(材料) > 0 LIMIT 3" \
    > /dev/null
done
# Any crash, sanitizer report, leak, run over 30 s or memory over 2 GB ends the run with an error.
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/import_fuzz" -max_total_time="$import_seconds" -max_len=65536 \
  -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/staging_load_fuzz" -max_total_time="$staging_seconds" \
  -max_len=65536 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$staging" "$corpus" "$national"
# The five-point pre-check takes the bytes as the tender and then as the bid; seeds: a tender, a bid.
precheck_corpus="$build/corpus-five-point"
rm -rf "$precheck_corpus" && mkdir -p "$precheck_corpus"
sample "$precheck_corpus/tender.gxzb" --units 1 --items 2 --quotas 1
sample "$precheck_corpus/bid.gxtb" --bid --units 1 --items 2 --quotas 1
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/five_point_fuzz" -max_total_time="$precheck_seconds" \
  -max_len=65536 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$precheck_corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/convert_fuzz" -max_total_time="$convert_seconds" -max_len=16384 \
  -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$convert_corpus"
# The re-check takes the bytes after the first as a written file (first byte even) or as the blob of
# every sheet of a tiny project (odd). Seeds: a control-price file exported from a recalculated sample
# project, a sample bid file, and the notes and overview-and-features sheets the host keeps in it.
recheck_corpus="$build/corpus-recheck"
seed_host="$build/seed-host"
rm -rf "$recheck_corpus" "$seed_host" && mkdir -p "$recheck_corpus"
host() { "$build/kdxml" --root "$seed_host" "$@" > /dev/null; }
host init-host
sample "$seed_host/control.gxtb" --control-price --units 1 --items 2 --quotas 1
host import-headless "$seed_host/control.gxtb" "$seed_host/用户文件/R"
host host-recalc R
# The export may stop on a finding of its checks: the seed is then the sample file alone.
host export R "$seed_host/exported.gxtb" --kind control-price --continue --overwrite || true
sample "$seed_host/bid.gxtb" --bid --units 1 --items 2 --quotas 1
for file in exported bid; do
  [ -f "$seed_host/$file.gxtb" ] || continue
  { printf '\000'; cat "$seed_host/$file.gxtb"; } > "$recheck_corpus/$file"
done
for db in "$seed_host"/用户文件/R/工程库.DB "$seed_host"/用户文件/R/*/工程库.DB; do
  sqlite3 "$db" "SELECT writefile('$seed_host/blob-' || rowid, 文件) FROM 编制表 WHERE length(文件) > 0" > /dev/null
  for blob in "$seed_host"/blob-*; do
    [ -f "$blob" ] || continue
    { printf '\001'; cat "$blob"; } > "$recheck_corpus/sheet-$(basename "$(dirname "$db")")-$(basename "$blob")"
    rm "$blob"
  done
done
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/recheck_fuzz" -max_total_time="$recheck_seconds" -max_len=65536 \
  -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$recheck_corpus"
