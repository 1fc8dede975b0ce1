#!/usr/bin/env bash
# Installs what dpkg does not report as installed: the packages of
# packages.txt with the given roles, and packages named directly (the
# benchmarks name the few tools they need).
# Usage: scripts/install-packages.sh ROLE|PACKAGE...   (roles: build, test)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

wanted=()
roles=()
for arg in "$@"; do
  case "$arg" in
    build|test) roles+=("$arg") ;;
    *) wanted+=("$arg") ;;
  esac
done
while read -r name role _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  for r in "${roles[@]}"; do
    if [[ "$role" == "$r" ]]; then wanted+=("$name"); fi
  done
done < "$here/packages.txt"

missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [[ "$(id -u)" -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages (${missing[*]}) and no sudo to install them; install them as root." >&2
    exit 1
  fi
  as_root=(sudo -n)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
