#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt, and with
# --fuzz those of scripts/debian-packages-fuzz.txt too. Waits up to ten
# minutes for another package manager to finish instead of failing at once.
#   bash scripts/install-deps.sh [--fuzz]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
case "${1:-}" in
  "") ;;
  --fuzz) lists+=("$here/debian-packages-fuzz.txt") ;;
  *) echo "usage: bash scripts/install-deps.sh [--fuzz]" >&2; exit 2 ;;
esac

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "${lists[@]}")
export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" update
"${apt_get[@]}" install -y --no-install-recommends "${packages[@]}"
