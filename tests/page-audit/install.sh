#!/bin/sh
# Installs what the page's and the extension's tests take from npm, as pinned
# by package-lock.json here, into FOLDER (in the build tree): with `npm ci` in a
# folder that has a package.json of its own, so that npm reads the user's and
# the system's configuration (a proxy, a certificate authority), which it does
# not with --prefix. Once npm's cache holds the packages, no network is needed.
#   install.sh FOLDER
set -eu
here=$(dirname "$(realpath "$0")")
mkdir -p "$1"
cp "$here/package.json" "$here/package-lock.json" "$1/"
cd "$1"
if ! npm ci --prefer-offline --no-audit --no-fund; then
    echo "npm could not install the tests' axe-core and addons-linter from its registry." >&2
    echo "Check the network and npm's proxy and certificate settings (npm config list)," >&2
    echo "then run again: cmake --build --preset wasm" >&2
    exit 1
fi
