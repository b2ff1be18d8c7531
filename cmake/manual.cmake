# install_manual(NAME): installs the manual page NAME.1 of the calling folder,
# and its Chinese translation NAME.zh_CN.1, compressed as Debian keeps manuals.
function(install_manual name)
    foreach(page ${name}.1 ${name}.zh_CN.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${page}.gz
            DEPENDS ${page})
    endforeach()
    add_custom_target(${name}_manual ALL DEPENDS ${name}.1.gz ${name}.zh_CN.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.zh_CN.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 RENAME ${name}.1.gz)
endfunction()
