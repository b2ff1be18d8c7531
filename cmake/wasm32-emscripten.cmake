# WebAssembly with Debian's emscripten; programs and tests run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's optimiser runs on node and needs Debian's node modules (acorn),
# which a node other than Debian's own does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# What a program needs to behave under node as it does natively:
#   NODERAWFS        the host's files and standard input, not a virtual file system
#   EXIT_RUNTIME     standard output flushed at exit
#   ALLOW_MEMORY_GROWTH  more than the initial 16 MiB when the input is large
#   SINGLE_FILE      the .wasm inside the .js, which node runs without flags
#   node-environment.js  getenv sees node's environment
#   -g1              the JavaScript kept in lines, so that an error shows one, not the whole file
string(JOIN " " CMAKE_EXE_LINKER_FLAGS_INIT
    -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1
    --pre-js ${CMAKE_CURRENT_LIST_DIR}/node-environment.js -g1)
