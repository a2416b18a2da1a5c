#!/usr/bin/env bash
# Installs the Debian packages that building and testing gifsmith need:
# the compiler and CMake, GoogleTest and Google Benchmark, libpng, and the
# peer tools the tests compare against.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake \
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev \
  libgif-dev giflib-tools imagemagick python3-pil
