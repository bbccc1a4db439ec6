#!/usr/bin/env bash
# Installs the Debian packages the console and its tests need, when any is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

# The Python module karvelon is built with the rest: pybind11 and Python's headers are needed by both.
packages=(g++ cmake ninja-build qt6-base-dev qt6-translations-l10n fonts-arphic-ukai fonts-wqy-microhei
          pybind11-dev python3-dev)
if [ "${1:-run}" = test ]; then
    # pytest runs the module's tests; venv makes the fresh environment the install command is tested in;
    # openssl makes the organiser's certificate the seat tests speak TLS with; dpkg-dev (dpkg-shlibdeps)
    # and file let cpack work out the Debian packages' library dependencies for the package test.
    packages+=(libgtest-dev libbenchmark-dev python3-pytest python3-venv openssl dpkg-dev file)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "These Debian packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y "${missing[@]}"; then
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y "${missing[@]}"
fi
