# Run by CPack after it has built the packages: each one is unpacked and
# built again as Debian's own tools would leave it.
#  - Programs and libraries lose the .comment and .note sections, as dh_strip
#    takes them out (CPack's strip keeps them).
#  - The shared library's package runs ldconfig through dpkg's trigger (the
#    "triggers" file it carries), so the postinst and postrm scripts CPack
#    adds to call ldconfig themselves go.
#  - dpkg-deb clamps every timestamp to SOURCE_DATE_EPOCH (scripts/package
#    sets it to the last commit's time), so that two builds of one tree give
#    the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set: build the packages with scripts/package")
endif()

# Strips one file the way dh_strip does, by what its first bytes say it is.
function(deskslim_strip file)
    file(READ ${file} magic LIMIT 8 HEX)
    set(sections --remove-section=.comment --remove-section=.note)
    if(magic MATCHES "^7f454c46") # ELF
        execute_process(COMMAND file -b ${file} OUTPUT_VARIABLE kind)
        if(kind MATCHES "shared object")
            execute_process(COMMAND ${CPACK_DESKSLIM_STRIP} ${sections} --strip-unneeded ${file}
                COMMAND_ERROR_IS_FATAL ANY)
        else()
            execute_process(COMMAND ${CPACK_DESKSLIM_STRIP} ${sections} ${file}
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    elseif(magic STREQUAL "213c617263683e0a") # "!<arch>\n": a static library
        execute_process(COMMAND ${CPACK_DESKSLIM_STRIP} --strip-debug ${sections}
            --enable-deterministic-archives ${file} COMMAND_ERROR_IS_FATAL ANY)
    endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name ${package} NAME)
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    if(name MATCHES "^libdeskslim[0-9]+_.*\\.deb$")
        file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    list(FILTER files EXCLUDE REGEX "^DEBIAN/")
    list(SORT files)
    set(md5sums "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK ${tree}/${file})
            deskslim_strip(${tree}/${file})
            file(MD5 ${tree}/${file} sum)
            string(APPEND md5sums "${sum}  ${file}\n")
        endif()
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
    file(CHMOD ${tree}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
