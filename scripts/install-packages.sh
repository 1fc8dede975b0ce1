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
  # One status line per installed architecture; any installed one will do.
  status="$(dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null || true)"
  grep -qx 'install ok installed' <<<"$status" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [[ "$(id -u)" -ne 0 ]]; then
  # Never a password prompt: sudo must work without one.
  if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
    echo "Missing packages and no password-free sudo to install them; as root, run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo -n)
fi
# Through env, since sudo drops the caller's environment: no package may ask
# a question.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
