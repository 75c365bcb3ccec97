#!/usr/bin/env bash
# Fails when a C++ file differs from what .clang-format makes of it, naming
# each place; `clang-format -i` on the files it names mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (make deps installs it)" >&2
  exit 1
fi
find src tests tools bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror
