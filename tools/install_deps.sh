#!/usr/bin/env bash
# Installs the Debian packages that building and testing Halvane need, only those missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang clang-tidy cppcheck libgtest-dev libgmock-dev g++-mingw-w64-x86-64-posix
          wine wine64 xvfb xdotool xcompmgr imagemagick icoutils x11-utils python3
          python3-yaml zip unzip osslsigncode openssl faketime "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
