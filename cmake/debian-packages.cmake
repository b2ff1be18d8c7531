# Run by cpack after it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# mends what CPack gets wrong by Debian's rules and repacks each with dpkg-deb.
#   - The debug package's md5sums name the files by CPack's staging paths:
#     they are listed again, relative to the package's root.
#   - The debug package has no documentation folder of its own: it links to
#     the program's, whose package it depends on, as Debian's debug packages
#     do; and its files of debugging data are not programs (mode 644).
#   - The programs keep the compiler's .comment section, which CPack's strip
#     leaves and Debian's removes.
# dpkg-deb packs in name order, owned by root, with no file newer than
# SOURCE_DATE_EPOCH when that is set: the same files give the same bytes.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.d?deb$")
        continue()
    endif()
    set(root ${package}.contents)
    file(REMOVE_RECURSE ${root})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
    if(package MATCHES "\\.ddeb$")
        file(MAKE_DIRECTORY ${root}/usr/share/doc)
        file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
        file(GLOB_RECURSE debug_files ${root}/usr/lib/debug/*.debug)
        file(CHMOD ${debug_files} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
        file(GLOB programs ${root}/usr/bin/*)
        foreach(program IN LISTS programs)
            execute_process(COMMAND objcopy --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
    execute_process(
        COMMAND sh -c "find . -path ./DEBIAN -prune -o -type f -printf '%P\\0' | LC_ALL=C sort -z | xargs -0 md5sum"
        WORKING_DIRECTORY ${root}
        OUTPUT_FILE ${root}/DEBIAN/md5sums
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${package})
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${root} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${root})
endforeach()
