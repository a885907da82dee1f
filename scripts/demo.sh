#!/usr/bin/env bash
# Fresh Debian machine to the demo: packages, a release build, then the kdxml host on a demo
# installation that the project generates itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKDXML_TESTS=OFF
cmake --build build -j "$(nproc)"
demo_root=${KDXML_DEMO_ROOT:-$PWD/build/demo-host}
echo "== kdxml --help"
build/kdxml --help
echo "== demo installation in $demo_root"
# The default demo folder is the build's own and is made afresh; a folder given by the user is not deleted.
[ -n "${KDXML_DEMO_ROOT:-}" ] || rm -rf "$demo_root"
build/kdxml --root "$demo_root" init-host
echo "== sample tender and control-price files"
build/kdxml make-sample "$demo_root/演示工程_招标.gxzb"
build/kdxml make-sample "$demo_root/演示工程_控制价.gxtb" --control-price
build/kdxml make-sample "$demo_root/演示工程_投标.gxtb" --bid
echo "== import of the tender through the electronic-bid window (answers given as options)"
build/kdxml --root "$demo_root" import "$demo_root/演示工程_招标.gxzb" --project-no 演示招标
echo "== headless import of the control-price file (Zj_XmlTb)"
build/kdxml --root "$demo_root" import-headless "$demo_root/演示工程_控制价.gxtb" "$demo_root/用户文件/演示控制价"
echo "== what the imported tender project holds"
build/kdxml --root "$demo_root" project-summary 演示招标
echo "== the host recalculates the control-price project (summary tables the exports read)"
build/kdxml --root "$demo_root" host-recalc 演示控制价
echo "== what the imported control-price project holds"
build/kdxml --root "$demo_root" project-summary 演示控制价
echo "== five-point pre-check of the bid against its tender"
build/kdxml --root "$demo_root" five-point "$demo_root/演示工程_招标.gxzb" "$demo_root/演示工程_投标.gxtb"
echo "== 格式验证 of the check window: the program folder's xmltest.exe started (its stand-in notes it in xmltest.started)"
build/kdxml --root "$demo_root" format-check
echo "== an old-version project and a V16 archive in the projects folder, listed and upgraded (V16 host)"
build/kdxml make-project "$demo_root/用户文件/旧版工程" --version V2010
build/kdxml make-project "$demo_root/用户文件/旧版归档.V16" --version V16 --single-unit
build/kdxml --root "$demo_root" convert list --host-version 16
build/kdxml --root "$demo_root" convert upgrade 旧版工程 旧版归档.V16 --host-version 16 --rule 3位小数
echo "== the control-price project packed as a priced archive, then a tender imported and priced from it"
build/kdxml --root "$demo_root" pack-project 演示控制价 "$demo_root/演示控制价.V17"
build/kdxml --root "$demo_root" import-pricing "$demo_root/演示控制价.V17" --tender "$demo_root/演示工程_招标.gxzb" --project-no 演示组价
build/kdxml --root "$demo_root" project-summary 演示组价
echo "== the bid file's 单项工程汇总 sheet, and the 费用汇总 sheet of its first unit, in the browse window"
build/kdxml --root "$demo_root" browse "$demo_root/演示工程_投标.gxtb" --tab 单项工程汇总
build/kdxml --root "$demo_root" browse "$demo_root/演示工程_投标.gxtb" --tab 费用汇总
echo "== the bid file in the browse window (staged into tmp/ of the program folder)"
build/kdxml --root "$demo_root" browse "$demo_root/演示工程_投标.gxtb"
echo "== the bid file pre-checked and compared with its tender (exit status 1: it has findings)"
build/kdxml --root "$demo_root" precheck "$demo_root/演示工程_投标.gxtb" --tender "$demo_root/演示工程_招标.gxzb" \
  > "$demo_root/precheck.txt" || [ $? -eq 1 ]
grep -e '检查错误汇总' "$demo_root/precheck.txt"
echo "== the sections of the control-price project's first unit, as a bid export writes them (first lines)"
first_unit=$(cd "$demo_root/用户文件/演示控制价" && ls -d -- */ | head -n 1 | tr -d /)
build/kdxml --root "$demo_root" export-unit 演示控制价 "$first_unit" --kind bid > "$demo_root/export-unit.txt"
head -n 40 "$demo_root/export-unit.txt"
echo "== the economic-indicator block of each unit of the control-price project (first lines)"
build/kdxml --root "$demo_root" indicators 演示控制价 > "$demo_root/indicators.xml"
head -n 30 "$demo_root/indicators.xml"
echo "== the recalculated control-price project exported as a control-price file (the export button of the window)"
build/kdxml --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_导出.gxtb" --kind control-price --continue --overwrite --json
head -n 12 "$demo_root/演示控制价_导出.gxtb"
echo "== the same project exported as a tender, then, with the bidder entered in its project properties, as a bid"
echo "   pre-checked against that tender (five points)"
build/kdxml --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_招标.gxzb" --kind tender --continue --overwrite --json
build/kdxml --root "$demo_root" project-archive 演示控制价 --set 施工单位=广西某建筑工程有限公司 --set 工期要求=365天 \
  --set 项目经理=赵立新 | grep -e 施工单位 -e 工期要求 -e 项目经理
build/kdxml --root "$demo_root" export 演示控制价 "$demo_root/演示控制价_投标.gxtb" --kind bid --continue --overwrite \
  --tender "$demo_root/演示控制价_招标.gxzb" --json
