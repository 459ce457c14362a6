# Helpers shared by every folder of the build.

# Test executables live apart from the programs, so that the message files
# beside the programs are found by tests only through ZVX_MSGPATH.
set(ZVX_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)

# zvx_library(NAME SOURCES ... [LINKS ...]): one of the suite's shared libraries.
function(zvx_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  # Inside the suite headers are included as "aid/regexp.h" and
  # "platform/files.h"; installed, they sit under include/zvx/.
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/libs> $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
    $<INSTALL_INTERFACE:include> $<INSTALL_INTERFACE:include/zvx>)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY ZVX_LIBRARIES ${name})
  if(NOT ARG_STATIC)
    # Every shared library is installed and exported (cmake/install.cmake
    # adds headers, pkg-config files and the CMake package).
    install(TARGETS ${name} EXPORT zvxTargets LIBRARY DESTINATION lib)
    string(REGEX REPLACE "^zvx" "" short ${name})
    set_target_properties(${name} PROPERTIES EXPORT_NAME ${short})
    set_property(GLOBAL APPEND PROPERTY ZVX_SHARED_LIBRARIES ${name})
    set_property(TARGET ${name} PROPERTY ZVX_LINKS ${ARG_LINKS})
  endif()
endfunction()

# zvx_tool(NAME SOURCES ... [LINKS ...]): one program of the suite.
function(zvx_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  add_dependencies(${name} zvx_messages)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# zvx_test(NAME SOURCES ... [LINKS ...] [NEEDS programs...]): a GoogleTest
# executable registered with CTest. Program tests name the programs they run
# in NEEDS; tests/support finds them in the build's bin/.
function(zvx_test name)
  if(NOT ZVX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZVX_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} zvx_test_support GTest::gtest GTest::gtest_main)
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  add_dependencies(${name} zvx_messages)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zvx_fuzz_target(NAME SOURCES ... [LINKS ...]): a libFuzzer target, built only
# in the fuzz configuration (./zvx fuzz NAME SECONDS).
function(zvx_fuzz_target name)
  if(NOT ZVX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  if(NOT TARGET zvx_fuzz_all)
    add_custom_target(zvx_fuzz_all)  # every fuzz target: ./zvx fuzz all SECONDS
  endif()
  add_dependencies(zvx_fuzz_all fuzz_${name})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LINKS})
endfunction()

if(ZVX_TESTS)
  include(GoogleTest)
endif()

# zvx_resources(TARGET FILES...): checks each resource file (.zrc: dialogs,
# menus, accelerator and help tables, images) at build time (a malformed one
# fails the build with its line number) and embeds it into TARGET, whose
# WinLoadDlg, WinLoadMenu, WinLoadAccelTable, ... then find them by number.
function(zvx_resources target)
  foreach(source ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(folder ${source} DIRECTORY)
    # The images a resource file names sit beside it.
    file(GLOB images CONFIGURE_DEPENDS ${folder}/*.png)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.zrc.cpp)
    add_custom_command(OUTPUT ${generated}
      COMMAND zrc -EMBED ${generated} ${source}
      DEPENDS zrc ${source} ${images}
      COMMENT "Checking and embedding ${name}.zrc")
    target_sources(${target} PRIVATE ${generated})
  endforeach()
  target_link_libraries(${target} PRIVATE zvxpm)
endfunction()
