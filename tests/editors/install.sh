#!/bin/sh
# Installs the editors of the extension's editor tests from npm, as pinned by
# package-lock.json here, into FOLDER (in the build tree), the way
# ../page-audit/install.sh installs its library, and bundles them with
# esbuild into FOLDER/bundle/ (editors.js, monaco.js and their style sheets,
# components.js for the whole-page test,
# a .ttf font beside them where one is used); TinyMCE stays in
# FOLDER/node_modules/tinymce/, whence its pages load it.
#   install.sh FOLDER
set -eu
here=$(dirname "$(realpath "$0")")
mkdir -p "$1"
cp "$here/package.json" "$here/package-lock.json" "$here/editors.js" "$here/monaco.js" "$here/components.js" "$1/"
cd "$1"
if ! npm ci --prefer-offline --no-audit --no-fund; then
    echo "npm could not install the editors for the extension's tests from its registry." >&2
    echo "Check the network and npm's proxy and certificate settings (npm config list)," >&2
    echo "then run again: cmake --build --preset wasm" >&2
    exit 1
fi
node_modules/.bin/esbuild editors.js monaco.js components.js --bundle --format=esm --outdir=bundle --loader:.ttf=file \
    --log-level=warning
