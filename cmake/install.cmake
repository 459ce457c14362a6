# What a programmer outside the suite gets from `./zvx install PREFIX`:
#   include/zvx/<lib>/        the headers of each library meant for outside use,
#   include/zvx/platform/     and the platform headers they include;
#   lib/pkgconfig/zvx-<lib>.pc  one pkg-config file per such library;
#   lib/cmake/zvx/            find_package(zvx): imported targets zvx::<lib>.
# A library takes part as soon as its target exists; the others (the window
# system under the class library) are exported only as what those link.
set(ZVX_VERSION 1.0)
set(zvx_public_libraries rtl con aid win)

# The "platform/..." headers a header includes, followed recursively.
function(zvx_platform_includes header result)
  set(found ${${result}})
  file(STRINGS ${header} lines REGEX "^#include \"platform/[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    set(path ${CMAKE_SOURCE_DIR}/${included})
    if(EXISTS ${path} AND NOT path IN_LIST found)
      list(APPEND found ${path})
      zvx_platform_includes(${path} found)
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

set(zvx_platform_headers)
foreach(short ${zvx_public_libraries})
  set(target zvx${short})
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
  list(FILTER headers EXCLUDE REGEX "_test\\.h$")
  install(FILES ${headers} DESTINATION include/zvx/${short})
  foreach(header ${headers})
    zvx_platform_includes(${header} zvx_platform_headers)
  endforeach()

  # Requires: the suite's libraries it links; Libs: itself.
  set(requires)
  get_target_property(links ${target} ZVX_LINKS)
  foreach(link ${links})
    string(REGEX REPLACE "^zvx" "" linked ${link})
    if(linked IN_LIST zvx_public_libraries AND TARGET ${link})
      list(APPEND requires zvx-${linked})
    endif()
  endforeach()
  list(JOIN requires ", " ZVX_PC_REQUIRES)
  set(ZVX_PC_NAME zvx-${short})
  set(ZVX_PC_LIBRARY ${target})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/zvx.pc.in ${CMAKE_BINARY_DIR}/lib/pkgconfig/zvx-${short}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/lib/pkgconfig/zvx-${short}.pc DESTINATION lib/pkgconfig)
endforeach()
foreach(header ${zvx_platform_headers})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
  get_filename_component(folder ${relative} DIRECTORY)
  install(FILES ${header} DESTINATION include/zvx/${folder})
endforeach()

include(CMakePackageConfigHelpers)
install(EXPORT zvxTargets NAMESPACE zvx:: FILE zvxTargets.cmake DESTINATION lib/cmake/zvx)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zvxConfig.cmake.in
  ${CMAKE_BINARY_DIR}/lib/cmake/zvx/zvxConfig.cmake INSTALL_DESTINATION lib/cmake/zvx)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/lib/cmake/zvx/zvxConfigVersion.cmake
  VERSION ${ZVX_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/lib/cmake/zvx/zvxConfig.cmake ${CMAKE_BINARY_DIR}/lib/cmake/zvx/zvxConfigVersion.cmake
  DESTINATION lib/cmake/zvx)
