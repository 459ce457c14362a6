# Manual pages: every NAME.N.scd under tools/ and libs/ becomes
# share/man/manN/NAME.N in the build tree (scdoc) and is installed under
# share/man. A page added anywhere below those folders joins by itself.
find_program(ZVX_SCDOC scdoc)
file(GLOB_RECURSE zvx_page_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/*.scd ${CMAKE_SOURCE_DIR}/libs/*.scd)
list(SORT zvx_page_sources)
set(ZVX_MAN_DIR ${CMAKE_BINARY_DIR}/share/man)
set(zvx_pages)
if(ZVX_SCDOC)
  foreach(source ${zvx_page_sources})
    get_filename_component(file ${source} NAME)
    string(REGEX REPLACE "\\.scd$" "" page ${file})
    if(NOT page MATCHES "\\.([1-9])$")
      message(FATAL_ERROR "${source}: a manual page source is named NAME.SECTION.scd")
    endif()
    set(section ${CMAKE_MATCH_1})
    set(output ${ZVX_MAN_DIR}/man${section}/${page})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZVX_MAN_DIR}/man${section}
      COMMAND ${ZVX_SCDOC} < ${source} > ${output}
      DEPENDS ${source}
      COMMENT "Manual page ${page}")
    install(FILES ${output} DESTINATION share/man/man${section})
    list(APPEND zvx_pages ${output})
  endforeach()
elseif(zvx_page_sources)
  message(WARNING "scdoc not found: the manual pages are not built (apt-get install scdoc)")
endif()
add_custom_target(zvx_manpages ALL DEPENDS ${zvx_pages})
