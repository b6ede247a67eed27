# bs_module(NAME DIR [DEPS ...]): one static library per folder under src/, its sources globbed so
# that adding a file needs no edit here.
function(bs_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT srcs)
    # Headers only (so far): an interface library keeps the dependents building.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${BS_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_SYSTEM_DEPS})
endfunction()

# bs_test(NAME DIR DEPS...): one test executable per folder under tests/, discovered by CTest.
function(bs_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${BS_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests that start the game binary start it through the emulator in a cross build.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  if(launcher)
    string(APPEND launcher " ")
  endif()
  target_compile_definitions(${name} PRIVATE BS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             BS_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             BS_PROGRAM_LAUNCHER="${launcher}")
  bs_sanitizer_defaults(${name})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# bs_sanitizer_defaults(TARGET): in the sanitized build, builds the leak checker's suppressions
# (cmake/lsan_system_libraries.supp: allocations that system libraries keep to the end of the
# process) into an executable, so that every run of it, in a window too, uses them.
function(bs_sanitizer_defaults target)
  if(NOT BS_SANITIZE)
    return()
  endif()
  set(generated ${CMAKE_BINARY_DIR}/generated/lsan_suppressions.cpp)
  # configure_file rewrites the source only when the list changed, and re-runs CMake when it does.
  file(READ ${CMAKE_SOURCE_DIR}/cmake/lsan_system_libraries.supp BS_LSAN_SUPPRESSIONS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/lsan_suppressions.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
endfunction()
