#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# Idempotent: asks apt only for what is not installed yet. Run as root (or with sudo available).
set -eu

PACKAGES="
build-essential cmake ninja-build lld pkg-config ccache
libcairo2-dev libpango1.0-dev libfontconfig-dev fontconfig fonts-dejavu-core
libplist-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
libsqlite3-dev libprotobuf-c-dev protobuf-c-compiler zlib1g-dev libicu-dev
libsdl2-dev libsndfile1-dev libjpeg62-turbo-dev
libgtest-dev libgmock-dev libbenchmark-dev
clang libclang-rt-14-dev
xvfb xauth openssl ca-certificates sqlite3
libglib2.0-dev dbus-daemon xdg-utils
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: these packages are missing and root is needed to install them:$missing" >&2
    exit 1
  fi
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
