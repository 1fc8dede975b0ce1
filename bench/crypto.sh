#!/usr/bin/env bash
# Speed of our crypto primitives against the openssl command line tool on the
# same 256 MiB of random data: MD5, SHA-1, SHA-256, RC4 and AES-128-CBC
# decryption. Prints MB/s (10^6 bytes a second) for both and our share of
# openssl's rate (ours/openssl). There is no pass/fail threshold; a digest that differs
# from openssl's is reported and ends the script with status 1.
#
# openssl's times include starting the process and reading the file from
# the page cache; ours time the primitive alone on data already in memory.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if ! command -v openssl >/dev/null; then
  echo "openssl not found: install the Debian package openssl" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-crypto-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Building the bench program..."
g++ -std=c++17 -O2 -DNDEBUG -Wall -Wextra -I"$repo" -o "$work/crypto_bench" \
  "$repo/bench/crypto_bench.cpp" "$repo"/base/crypto/*.cpp

data="$work/data"
head -c "$((256 * 1024 * 1024))" /dev/urandom >"$data"
bytes="$(stat -c %s "$data")"

# Same key and IV as the bench program.
key=0102030405060708090a0b0c0d0e0f10
iv=00000000000000000000000000000000

"$work/crypto_bench" "$data" >"$work/ours" 2>/dev/null

seconds_of() {
  local start end
  start="$(date +%s%N)"
  "$@" </dev/null >"$work/theirs"
  end="$(date +%s%N)"
  awk -v ns="$((end - start))" 'BEGIN { printf "%.6f", ns / 1e9 }'
}

rate() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }

status=0
printf '%-22s %12s %14s %12s\n' primitive "ours MB/s" "openssl MB/s" "ours/openssl"
while read -r name ours_seconds ours_digest; do
  case "$name" in
    md5 | sha1 | sha256) theirs_seconds="$(seconds_of openssl dgst "-$name" "$data")" ;;
    rc4)
      theirs_seconds="$(seconds_of openssl enc -rc4 -K "$key" -provider legacy \
                          -provider default -in "$data" -out /dev/null)" ;;
    aes-128-cbc-decrypt)
      theirs_seconds="$(seconds_of openssl enc -d -aes-128-cbc -K "$key" -iv "$iv" -nopad \
                          -in "$data" -out /dev/null)" ;;
  esac
  if [[ "$ours_digest" != "-" ]]; then
    theirs_digest="$(sed 's/.*= //' "$work/theirs")"
    if [[ "$ours_digest" != "$theirs_digest" ]]; then
      echo "$name: digest $ours_digest differs from openssl's $theirs_digest" >&2
      status=1
    fi
  fi
  ours_rate="$(rate "$ours_seconds")"
  theirs_rate="$(rate "$theirs_seconds")"
  printf '%-22s %12s %14s %12s\n' "$name" "$ours_rate" "$theirs_rate" \
    "$(awk -v a="$ours_rate" -v b="$theirs_rate" 'BEGIN { printf "%.2f", a / b }')"
done <"$work/ours"
exit $status
