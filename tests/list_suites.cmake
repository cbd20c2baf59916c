# Writes OUTPUT, a CTest script with one test per test suite of EXECUTABLE,
# each running only its suite, headless and without sound; or, with SHARDS
# above 0, that many tests that each run every SHARDS-th test of the
# executable. Run after every build of the executable.
#   cmake -D EXECUTABLE=... -D OUTPUT=... [-D SHARDS=N] -P list_suites.cmake
execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# Tests are named folder/Suite (druvo_tests_core's JsonTest: core/JsonTest),
# so that suites of two executables never share a name.
get_filename_component(folder ${EXECUTABLE} NAME)
string(REGEX REPLACE "^druvo_tests_" "" folder ${folder})

# A suite's line starts at the left edge and ends with a dot, or with a dot
# and a comment for typed suites; its tests follow, indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suites 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.(  #.*)?$")
    set(suite ${CMAKE_MATCH_1})
    string(APPEND script
      "add_test([==[${folder}/${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${folder}/${suite}]==] PROPERTIES ENVIRONMENT [==[SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy]==])\n")
    math(EXPR suites "${suites} + 1")
  endif()
endforeach()
if(suites EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite")
endif()
if(SHARDS GREATER 0)
  set(script "")
  math(EXPR last "${SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name "${folder}/shard-${index}-of-${SHARDS}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT "
      "[==[SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;GTEST_TOTAL_SHARDS=${SHARDS};GTEST_SHARD_INDEX=${index}]==])\n")
  endforeach()
endif()
file(WRITE ${OUTPUT} "${script}")
