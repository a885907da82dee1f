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
build/kdxml --root "$demo_root" init-host
build/kdxml make-sample "$demo_root/演示工程_招标.gxzb"
build/kdxml make-sample "$demo_root/演示工程_控制价.gxtb" --control-price
build/kdxml --root "$demo_root" info
