#!/usr/bin/env bash
# Installs what is missing (test oracles included), builds build-asan/ with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

phase_start=$SECONDS
phase() {
  local now=$SECONDS
  echo "== $1 took $((now - phase_start)) s"
  phase_start=$now
}

scripts/install-packages.sh build test </dev/null
phase "install"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON >/dev/null
phase "configure"

cmake --build build-asan
phase "build"

status=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900 || status=$?
phase "test"
exit $status
