#!/usr/bin/env bash
# Fresh Debian machine to the demo: packages, a release build, then the kdxml host on a demo
# installation that the project generates itself.
set -euo pipefail
cd "$(dirname "$0")/.."
# KDXML_BIN names a kdxml program already built: then nothing is installed or built.
kdxml=${KDXML_BIN:-build/kdxml}
if [ -z "${KDXML_BIN:-}" ]; then
  scripts/install-packages.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKDXML_TESTS=OFF
  cmake --build build -j "$(nproc)"
fi
demo_root=${KDXML_DEMO_ROOT:-$PWD/build/demo-host}
# A command's output without the wait windows' progress lines, cut to its first lines; a command that
# fails still stops the demo.
brief() {
  local lines=$1 status=0 out
  shift
  out=$("$@" 2>&1) || status=$?
  printf '%s\n' "$out" | grep -v -e '请稍候' -e '^导入完成' | head -n "$lines" || true
  return "$status"
}
# The pre-check window's result grids: each grid's caption and its findings (exit status 1: findings).
precheck_findings() {
  local status=0 out
  out=$("$kdxml" --root "$demo_root" precheck "$@" 2>&1) || status=$?
  # Each grid's caption; a grid with findings also with its title row and its rows.
  printf '%s\n' "$out" | awk '/检查错误汇总/ { rows = ($0 !~ /：0$/); print; next } rows && NF'
  [ "$status" -le 1 ]
}
echo "== kdxml --help (first lines)"
brief 8 "$kdxml" --help
echo "== demo installation in $demo_root"
# The default demo folder is the build's own and is made afresh; a folder given by the user is not deleted.
[ -n "${KDXML_DEMO_ROOT:-}" ] || rm -rf "$demo_root"
# A folder of an earlier run is made ready again (scripts/demo-root.sh says how; a file or project the
# demo adds is named there too).
scripts/demo-root.sh "$kdxml" "$demo_root"
echo "== sample tender, control-price and bid files"
"$kdxml" make-sample "$demo_root/演示工程_招标.gxzb"
"$kdxml" make-sample "$demo_root/演示工程_控制价.gxtb" --control-price
"$kdxml" make-sample "$demo_root/演示工程_投标.gxtb" --bid

echo
echo "======== The clean road: every check finds nothing"
echo "== the bid file pre-checked against its tender (every grid 检查错误汇总：0)"
precheck_findings "$demo_root/演示工程_投标.gxtb" --tender "$demo_root/演示工程_招标.gxzb"
echo "== the control-price file pre-checked against the same tender"
precheck_findings "$demo_root/演示工程_控制价.gxtb" --tender "$demo_root/演示工程_招标.gxzb"
echo "== five-point pre-check of the bid against its tender"
brief 5 "$kdxml" --root "$demo_root" five-point "$demo_root/演示工程_招标.gxzb" "$demo_root/演示工程_投标.gxtb"
echo "== 格式验证 of the check window: the program folder's xmltest.exe started (its stand-in notes it in xmltest.started)"
"$kdxml" --root "$demo_root" format-check
echo "== import of the tender through the electronic-bid window (answers given as options)"
brief 5 "$kdxml" --root "$demo_root" import "$demo_root/演示工程_招标.gxzb" --project-no 演示招标
echo "== headless import of the control-price file (Zj_XmlTb), then the host's recalculation"
brief 5 "$kdxml" --root "$demo_root" import-headless "$demo_root/演示工程_控制价.gxtb" "$demo_root/用户文件/演示控制价"
brief 5 "$kdxml" --root "$demo_root" host-recalc 演示控制价
echo "== what the control-price project holds (first lines)"
brief 12 "$kdxml" --root "$demo_root" project-summary 演示控制价
echo "== the project exported as a tender, then, with the bidder entered in its project properties, as a"
echo "   bid checked against that tender (five points)"
brief 5 "$kdxml" --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_招标.gxzb" --kind tender --continue --overwrite
"$kdxml" --root "$demo_root" project-archive 演示控制价 --set 施工单位=广西某建筑工程有限公司 --set 工期要求=365天 \
  --set 项目经理=赵立新 | grep -e 施工单位 -e 工期要求 -e 项目经理
brief 5 "$kdxml" --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_投标.gxtb" --kind bid --continue --overwrite \
  --tender "$demo_root/演示控制价_招标.gxzb"
echo "== the exported bid pre-checked against the exported tender (every grid 检查错误汇总：0)"
precheck_findings "$demo_root/演示控制价_投标.gxtb" --tender "$demo_root/演示控制价_招标.gxzb"

echo
echo "======== Three faults planted in a copy of the bid, and the three findings they raise"
faulty_bid="$demo_root/演示工程_投标_有误.gxtb"
# 投标报价 no longer the price of the bills; a bill item renamed; the safety fee's rate changed in a fee
# standard whose base is 0 (so no amount changes with it).
sed -e 's/投标报价="/投标报价="1/' \
  -e '0,/名称="挖沟槽土方/s//名称="挖基坑土方/' \
  -e '0,/\(费用代号="QTCS1" 计算基数="0.00" 计算基础="FBFXHJ" 费率=\)"7.36"/s//\1"7.00"/' \
  "$demo_root/演示工程_投标.gxtb" > "$faulty_bid"
echo "== the faulty bid pre-checked against its tender"
precheck_findings "$faulty_bid" --tender "$demo_root/演示工程_招标.gxzb"

echo
echo "======== More of the host"
echo "== what the imported tender project holds (first lines)"
brief 8 "$kdxml" --root "$demo_root" project-summary 演示招标
echo "== an old-version project and a V16 archive in the projects folder, listed and upgraded (V16 host)"
"$kdxml" make-project "$demo_root/用户文件/旧版工程" --version V2010
"$kdxml" make-project "$demo_root/用户文件/旧版归档.V16" --version V16 --single-unit
brief 12 "$kdxml" --root "$demo_root" convert list --host-version 16
brief 8 "$kdxml" --root "$demo_root" convert upgrade 旧版工程 旧版归档.V16 --host-version 16 --rule 3位小数
echo "== the control-price project packed as a priced archive, then a tender imported and priced from it"
brief 5 "$kdxml" --root "$demo_root" pack-project 演示控制价 "$demo_root/演示控制价.V17"
brief 5 "$kdxml" --root "$demo_root" import-pricing "$demo_root/演示控制价.V17" --tender "$demo_root/演示工程_招标.gxzb" \
  --project-no 演示组价
brief 8 "$kdxml" --root "$demo_root" project-summary 演示组价
echo "== the bid file's 单项工程汇总 sheet, and the 费用汇总 sheet of its first unit, in the browse window"
brief 10 "$kdxml" --root "$demo_root" browse "$demo_root/演示工程_投标.gxtb" --tab 单项工程汇总
brief 14 "$kdxml" --root "$demo_root" browse "$demo_root/演示工程_投标.gxtb" --tab 费用汇总
echo "== the sections of the control-price project's first unit, as a bid export writes them (first lines)"
first_unit=$(cd "$demo_root/用户文件/演示控制价" && ls -d -- */ | head -n 1 | tr -d /)
brief 20 "$kdxml" --root "$demo_root" export-unit 演示控制价 "$first_unit" --kind bid
echo "== the economic-indicator block of the control-price project's first unit (first lines)"
brief 15 "$kdxml" --root "$demo_root" indicators 演示控制价
echo "== the recalculated control-price project exported as a control-price file (the export button of the window)"
brief 5 "$kdxml" --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_导出.gxtb" --kind control-price --continue \
  --overwrite
head -n 8 "$demo_root/演示控制价_导出.gxtb"
