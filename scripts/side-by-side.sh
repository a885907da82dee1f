#!/usr/bin/env bash
# Runs two builds of kdxml side by side over the same road and shows every difference: each command's
# exit status, stdout and stderr, and every file the road leaves (databases as SQL text, the rest as
# bytes). A change that must not change behaviour shows no difference.
#
#   scripts/side-by-side.sh OLD_KDXML NEW_KDXML [WORK_DIR]
#
# The road is the README's examples (in order), then each reporting command again with --json, then the
# roads that end in a refusal or a failure. Needs sqlite3 and diff.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_KDXML NEW_KDXML [WORK_DIR]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=$(realpath -m "${3:-$(mktemp -d)}")
readme="$(dirname "$(realpath "$0")")/../README.md"

# The README's example lines, without their comments.
readme_road() {
  awk '/^Run in an empty folder/ { on = 1; next } on && /^    / { print; next } on && /^`kdxml --root demo-host ui`/ { exit }' \
    "$readme" | sed -e 's/^    //' -e 's/  *# .*$//'
}

# Further lines: the reports as JSON, and the roads that stop.
extra_road() {
  cat <<'EOF'
kdxml --root demo-host project-summary 控制价工程 --json
kdxml --root demo-host host-recalc 控制价工程 --json
kdxml --root demo-host check 控制价工程 --json
kdxml --root demo-host indicators 控制价工程 --json
kdxml --root demo-host five-point 招标.gxzb 投标.gxtb --json
kdxml --root demo-host format-check --json
kdxml --root demo-host browse 投标.gxtb --tab 分部分项 --node 1.1.1 --json
kdxml --root demo-host precheck 投标.gxtb --tender 招标.gxzb --json
kdxml --root demo-host precheck 投标_有误.gxtb --tender 招标.gxzb --json
kdxml --root demo-host precheck 投标_有误.gxtb --tender 招标.gxzb --locate MemTableJs:0 --json
kdxml --root demo-host precheck 投标_有误.gxtb --tender 招标.gxzb --locate MemTableJs:999
kdxml --root demo-host convert list --json
kdxml --root demo-host export 控制价工程 投标导出2.gxtb --kind bid --continue --tender 招标导出.gxzb --json
kdxml --root demo-host export 控制价工程 投标导出.gxtb --kind bid --continue
kdxml --root demo-host export 控制价工程 投标导出.gxtb --kind bid --continue --overwrite --keep-zero-measures
kdxml --root demo-host export 控制价工程 控制价导出2.gxtb --kind control-price --continue --skip-analysis
kdxml --root demo-host export 控制价工程 老标准.gxtb --kind control-price --continue --old-standard
kdxml --root demo-host export 没有的工程 x.gxtb --kind bid
kdxml --root demo-host export 控制价工程 x.gxtb --kind nothing
kdxml --root demo-host export ../控制价工程 x.gxtb
kdxml --root demo-host export-unit 控制价工程 99 --kind bid
kdxml --root demo-host indicators 没有的工程
kdxml --root demo-host check 新工程
kdxml --root demo-host import 招标.gxzb --project-no 控制价工程
kdxml --root demo-host import 投标.gxtb --project-no 投标工程
kdxml --root demo-host import 不存在.gxzb --project-no 不存在
kdxml --root demo-host import-headless 控制价.gxtb demo-host/用户文件/无窗口导入
kdxml --root demo-host import-headless 控制价.gxtb demo-host/用户文件/无窗口导入 --overwrite
kdxml --root demo-host import-pricing 控制价工程.V17 --tender 招标.gxzb --project-no 组价工程
kdxml --root demo-host import-pricing 不存在.V17 --tender 招标.gxzb --project-no 组价工程2
kdxml --root demo-host convert upgrade 没有的工程 --host-version 16 --rule 国标
kdxml --root demo-host convert upgrade --all --host-version 17 --rule 国标
kdxml --root demo-host convert import 不存在.V17 --host-version 16 --rule 国标 --target 转换2
kdxml --root demo-host convert import 控制价工程.V17 --host-version 16 --rule cancel --target 转换3
kdxml --root demo-host five-point 投标.gxtb 招标.gxzb
kdxml --root demo-host precheck 不存在.gxtb
kdxml --root demo-host browse 不存在.gxtb
kdxml --root demo-host browse 投标.gxtb --tab 没有的表
kdxml --root demo-host pack-project 没有的工程 x.V17
kdxml --root demo-host project-archive 控制价工程
kdxml --root demo-host project-summary 没有的工程
kdxml --root demo-host host-recalc 没有的工程
EOF
}

# Runs the road with one binary in DIR and writes DIR.transcript and DIR.files.
run_road() {
  local binary=$1 dir=$2 n=0
  rm -rf "$dir"
  mkdir -p "$dir"
  {
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      n=$((n + 1))
      local status=0
      (cd "$dir" && KDXML_BIN="$binary" bash -c "kdxml() { \"\$KDXML_BIN\" \"\$@\"; }; $line" \
        >"$dir.out" 2>"$dir.err" </dev/null) || status=$?
      printf '== %d: %s\n-- exit %d\n-- stdout\n' "$n" "$line" "$status"
      sed "s#$dir#WORK#g" "$dir.out"
      printf -- '-- stderr\n'
      sed "s#$dir#WORK#g" "$dir.err"
    done < <(readme_road; extra_road)
  } >"$dir.transcript"
  rm -f "$dir.out" "$dir.err"
  (cd "$dir" && find . -type f | LC_ALL=C sort | while IFS= read -r file; do
    case "$file" in
      *.DB | *.db)
        printf '== %s\n' "$file"
        sqlite3 "$file" .dump 2>&1 | sed "s#$dir#WORK#g"
        ;;
      */.kdxml-locks/*)
        # The lock files that builds before the folders' own locks left at the program folder's top:
        # named by a hash of each locked path (which differs between the two work folders), no output.
        ;;
      *.V16 | *.V17 | *.7z)
        # An archive carries its files' times: its listing of names and sizes is compared.
        printf '== %s (archive)\n' "$file"
        7z l -slt "$file" 2>/dev/null | grep -e '^Path = ' -e '^Size = ' | tail -n +2
        ;;
      *)
        printf '== %s %s\n' "$file" "$(sed "s#$dir#WORK#g" "$file" | md5sum | cut -d' ' -f1)"
        ;;
    esac
  done) >"$dir.files"
}

run_road "$old" "$work/old"
run_road "$new" "$work/new"
status=0
diff -u "$work/old.transcript" "$work/new.transcript" || status=1
diff -u "$work/old.files" "$work/new.files" || status=1
if [ "$status" -eq 0 ]; then
  echo "side by side: no difference ($(grep -c '^== ' "$work/old.transcript") commands, $(grep -c '^== ' "$work/old.files") files; in $work)"
fi
exit "$status"
