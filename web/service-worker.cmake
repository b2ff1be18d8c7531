# Writes the page's service worker into the folder `site`: every other file
# of the folder to keep, and a version made from their contents, so that a
# build that changes any of them gives the worker a new store. Not the core's
# script for a page opened from disk (lanyue.wasm.js), which has no worker.
#   cmake -Dsite=FOLDER -P service-worker.cmake
file(GLOB files RELATIVE ${site} ${site}/*)
list(REMOVE_ITEM files service-worker.js lanyue.wasm.js)
list(SORT files)
set(contents "")
foreach(file IN LISTS files)
    file(SHA256 ${site}/${file} hash)
    string(APPEND contents "${file} ${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN files "', '" files)
set(files "'${files}'")
configure_file(${CMAKE_CURRENT_LIST_DIR}/service-worker.js ${site}/service-worker.js @ONLY)
