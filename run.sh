#!/usr/bin/env bash
# Installs what is missing, builds build/ and starts the converter.
# Standard input is left untouched for the converter's prompts.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh build </dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_TESTS=OFF </dev/null >/dev/null
cmake --build build </dev/null

if [[ ! -x build/bin/Mervane ]]; then
  echo "The converter Mervane is not built yet; nothing to start."
  exit 0
fi
exec build/bin/Mervane
