#!/usr/bin/env bash
# The demo's program folder made ready for a run: scripts/demo-root.sh KDXML DIR.
# A missing or empty DIR gets the demo host installation and the demo's mark. A DIR with the mark (an
# earlier run's) gets its installation written again and the demo's own files and projects removed by
# name, so that the run makes them afresh; anything else in it stays. Any other folder is refused as
# init-host refuses it.
set -euo pipefail
kdxml=$1
demo_root=$2
demo_mark="$demo_root/kdxml-demo.txt"
if [ -f "$demo_mark" ]; then
  (
    cd "$demo_root"
    rm -f -- 演示工程_招标.gxzb 演示工程_控制价.gxtb 演示工程_投标.gxtb 演示工程_投标_有误.gxtb 演示控制价_招标.gxzb \
      演示控制价_投标.gxtb 演示控制价_导出.gxtb 演示控制价.V17
    rm -rf -- 用户文件/演示招标 用户文件/演示控制价 用户文件/演示组价 用户文件/旧版工程 用户文件/旧版归档 \
      用户文件/旧版归档.V16
  )
  "$kdxml" --root "$demo_root" init-host --overwrite
else
  "$kdxml" --root "$demo_root" init-host
  echo "scripts/demo.sh installed its demo here; it makes its files and projects afresh when run again." >"$demo_mark"
fi
