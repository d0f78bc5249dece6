# corvina_library(NAME FOLDERS folder... [DEPENDS library...]): a static library of every .cpp
# directly in the folders, except the program entry points (*_main.cpp), linked to exactly the
# libraries it uses. New files are picked up at the next build.
function(corvina_library name)
  cmake_parse_arguments(arg "" "" "FOLDERS;DEPENDS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    # An empty folder still yields a library so the link lines stay the same as it grows.
    set(stub "${CMAKE_BINARY_DIR}/empty/${name}.cpp")
    file(WRITE "${stub}" "// no sources yet\n")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  # The standard headers most units include are a third of a unit's compile time.
  corvina_precompile(${name} standard)
  if(arg_DEPENDS)
    target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
  endif()
endfunction()

# The order of the layers (cmake/layers.txt), read once: CORVINA_LAYER_FOLDERS, the folders in the
# table's order; per folder (as a C identifier), CORVINA_LAYER_LIBRARY_<id>, its library or "-",
# and CORVINA_LAYER_BENEATH_<id>, the folders beneath it; CORVINA_FOLDER_LIBRARIES, folder=library
# for each folder with a library, for corvina_link_included.
set(CORVINA_LAYERS_FILE "${CMAKE_CURRENT_LIST_DIR}/layers.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVINA_LAYERS_FILE}")
file(STRINGS "${CORVINA_LAYERS_FILE}" corvina_layer_rows REGEX "^[^# \t]")
set(CORVINA_LAYER_FOLDERS)
set(CORVINA_FOLDER_LIBRARIES)
foreach(row IN LISTS corvina_layer_rows)
  string(STRIP "${row}" row)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(POP_FRONT fields folder library)
  if(NOT library)
    message(FATAL_ERROR "${CORVINA_LAYERS_FILE}: the row of ${folder} names no library (\"-\": none)")
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" id)
  list(APPEND CORVINA_LAYER_FOLDERS "${folder}")
  set(CORVINA_LAYER_LIBRARY_${id} "${library}")
  set(CORVINA_LAYER_BENEATH_${id} ${fields})
  if(NOT library STREQUAL "-")
    list(APPEND CORVINA_FOLDER_LIBRARIES "${folder}=${library}")
  endif()
endforeach()

# corvina_layer_libraries(): the library of each row of the table, made of its folders and linked
# to the libraries of the folders beneath them (its own left out), in the table's order.
function(corvina_layer_libraries)
  set(libraries)
  foreach(folder IN LISTS CORVINA_LAYER_FOLDERS)
    string(MAKE_C_IDENTIFIER "${folder}" id)
    set(library "${CORVINA_LAYER_LIBRARY_${id}}")
    if(library STREQUAL "-")
      continue()
    endif()
    list(APPEND libraries "${library}")
    list(APPEND folders_of_${library} "${folder}")
    foreach(below IN LISTS CORVINA_LAYER_BENEATH_${id})
      string(MAKE_C_IDENTIFIER "${below}" below_id)
      if(NOT DEFINED CORVINA_LAYER_LIBRARY_${below_id})
        message(FATAL_ERROR "${CORVINA_LAYERS_FILE}: ${folder} stands on ${below}, which has no row")
      endif()
      set(below_library "${CORVINA_LAYER_LIBRARY_${below_id}}")
      if(NOT below_library STREQUAL "-" AND NOT below_library STREQUAL library)
        list(APPEND depends_of_${library} "${below_library}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  foreach(library IN LISTS libraries)
    if(depends_of_${library})
      list(REMOVE_DUPLICATES depends_of_${library})
    endif()
    corvina_library(${library} FOLDERS ${folders_of_${library}} DEPENDS ${depends_of_${library}})
  endforeach()
endfunction()

# corvina_link_included(TARGET FILE...): links TARGET (a test, benchmark or fuzz target) to the
# libraries whose headers the files include, and to nothing else. Included test helpers
# (tests/...) are read too.
function(corvina_link_included target)
  set(libs)
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files file)
    # The test support reads PNG pages back with cairo, which the libraries open only when they
    # draw (platform/cairo_library.h).
    if(file MATCHES "/tests/support/test_support\\.h$")
      list(APPEND libs PkgConfig::CAIRO)
    endif()
    # The golden-file helper is compiled once (tests/CMakeLists.txt).
    if(file MATCHES "/tests/support/golden_file\\.h$")
      list(APPEND libs corvina_test_golden)
    endif()
    file(STRINGS "${file}" lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#include \"((tests|fuzz)/[^\"]+)\"")
        list(APPEND files "${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}")
      endif()
      foreach(entry IN LISTS CORVINA_FOLDER_LIBRARIES)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 folder)
        list(GET pair 1 lib)
        if(line MATCHES "^#include \"${folder}/[^/]+\"")
          list(APPEND libs ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES libs)
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# corvina_label_discovered(TARGET LABEL regex...): LABEL added to the tests of TARGET whose names
# match one of the expressions. The names are known only once the binary has listed them, so a
# file that CTest reads after the lists of discovered tests adds the label (LABELS add to a test's
# labels there).
function(corvina_label_discovered target label)
  if(NOT ARGN)
    return()
  endif()
  list(JOIN ARGN "|" pattern)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_${label}_labels.cmake")
  file(WRITE "${file}"
       "foreach(test IN LISTS ${target}_TESTS ${target}_threaded)\n"
       "  if(test MATCHES [==[${pattern}]==])\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES LABELS ${label})\n"
       "  endif()\n"
       "endforeach()\n")
  # Read after the discovery's own files: called after gtest_discover_tests, which adds them.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# corvina_threaded_sources(LIST suite...): LIST keeps the test files that define a test of one of
# the suites (a value-parameterized one named with its prefix: Examples/EveryTarget) and those
# that define no test (shared fixtures). The ThreadSanitizer build runs only those suites, and
# compiling the other files of their binaries was most of its time.
function(corvina_threaded_sources list)
  set(names)
  foreach(suite IN LISTS ARGN)
    string(REGEX REPLACE "^.*/" "" suite "${suite}")
    list(APPEND names "${suite}")
  endforeach()
  list(JOIN names "|" names)
  set(kept)
  foreach(file IN LISTS ${list})
    file(STRINGS "${file}" tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    if(NOT tests)
      list(APPEND kept "${file}")
      continue()
    endif()
    foreach(test IN LISTS tests)
      if(test MATCHES "^[A-Z_]+\\( *(${names}) *,")
        list(APPEND kept "${file}")
        break()
      endif()
    endforeach()
  endforeach()
  set(${list} ${kept} PARENT_SCOPE)
endfunction()

# corvina_add_tests(TARGET [THREADED suite...] [OUTSIDE regex...] [LIMITS regex...]): the
# GoogleTest tests of TARGET as CTest tests.
# The tests of the suites named THREADED (those that start threads or drive a unit that does) get
# the label "threaded": the ThreadSanitizer stage of scripts/test runs exactly the tests with that
# label, and builds only the binaries in the target threaded_tests, so naming a suite here is all
# it takes for its tests to run under ThreadSanitizer.
# Tests whose names match an OUTSIDE expression (they start a program from outside the suite: an
# office suite, a help compiler, a server) get the label "outside"; those matching a LIMITS
# expression (they wait for one of the programs' time limits to pass) get "limits". Every test
# still runs in scripts/test; `ctest -LE outside` leaves the slow outside programs out.
function(corvina_add_tests target)
  cmake_parse_arguments(arg "" "" "THREADED;OUTSIDE;LIMITS" ${ARGN})
  set(options DISCOVERY_TIMEOUT 60)
  set(environment ENVIRONMENT "CORVINA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(NOT arg_THREADED)
    gtest_discover_tests(${target} ${options} PROPERTIES ${environment})
  else()
    # A value-parameterized suite is named with its instantiation's prefix (Examples/EveryTarget).
    list(TRANSFORM arg_THREADED APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    gtest_discover_tests(${target} ${options} TEST_FILTER "${filter}" TEST_LIST ${target}_threaded
                         PROPERTIES ${environment} LABELS threaded)
    gtest_discover_tests(${target} ${options} TEST_FILTER "-${filter}" PROPERTIES ${environment})
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${target})
  endif()
  corvina_label_discovered(${target} outside ${arg_OUTSIDE})
  corvina_label_discovered(${target} limits ${arg_LIMITS})
endfunction()

# Precompiled headers: the headers most of a target's files include, parsed once instead of once
# per file (Qt's and GoogleTest's are most of a test's compile time). The files still include
# what they use; CORVINA_PCH=OFF checks that they do.
# A precompiled header is 50-200 MB: one per target filled a build machine's disk. So the targets
# of a family, compiled with the same flags, share one, made by a target of the family's own
# that defines nothing else (a macro of the maker would reach every user).
option(CORVINA_PCH "Precompile the headers of Qt and GoogleTest" ON)

# corvina_pch_family(NAME [LIBRARIES library...] [DEFINITIONS macro...] HEADERS header...): a
# family, its headers, and the libraries and macros whose compile flags all its users have; made
# in the folder whose flags they have.
function(corvina_pch_family family)
  cmake_parse_arguments(arg "" "" "LIBRARIES;DEFINITIONS;HEADERS" ${ARGN})
  if(NOT CORVINA_PCH)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/empty/pch_${family}.cpp")
  file(WRITE "${source}" "// only the precompiled header of the ${family} family is made here\n")
  add_library(corvina_pch_${family} OBJECT "${source}")
  target_link_libraries(corvina_pch_${family} PRIVATE ${arg_LIBRARIES})
  target_compile_definitions(corvina_pch_${family} PRIVATE ${arg_DEFINITIONS})
  target_precompile_headers(corvina_pch_${family} PRIVATE ${arg_HEADERS})
endfunction()

# corvina_precompile(TARGET FAMILY): the target uses the family's precompiled header; a later
# call moves it to another family.
function(corvina_precompile target family)
  if(CORVINA_PCH)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM corvina_pch_${family})
    add_dependencies(${target} corvina_pch_${family})
  endif()
endfunction()
