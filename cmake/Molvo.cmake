# Helpers shared by every folder: one static library per folder, one test program per test folder.

set(MOLVO_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QObject> <QtCore/QByteArray>
  <functional> <memory> <string> <vector> <map> <optional> <stdexcept>)
set(MOLVO_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QApplication>)

# molvo_library(<target> [WIDGETS] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(molvo_library target)
  cmake_parse_arguments(ML "WIDGETS" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ML_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ML_PUBLIC_LIBS} PRIVATE ${ML_PRIVATE_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ML_WIDGETS)
    target_precompile_headers(${target} PRIVATE ${MOLVO_PCH_HEADERS} ${MOLVO_PCH_WIDGETS})
  else()
    target_precompile_headers(${target} PRIVATE ${MOLVO_PCH_HEADERS})
  endif()
endfunction()

# molvo_test(<target> SOURCES ... LIBS ... LABELS ... [TIMEOUT s])
# One executable per test folder, registered with CTest as one test so a database fixture is built
# once per program rather than once per case.
function(molvo_test target)
  cmake_parse_arguments(MT "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${MT_SOURCES})
  target_link_libraries(${target} PRIVATE ${MT_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_precompile_headers(${target} PRIVATE ${MOLVO_PCH_HEADERS} <gtest/gtest.h>)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  if(NOT MT_TIMEOUT)
    set(MT_TIMEOUT 300)
  endif()
  set_tests_properties(${target} PROPERTIES LABELS "${MT_LABELS}" TIMEOUT ${MT_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MOLVO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;MOLVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# molvo_bench(<name> SOURCES ... LIBS ...): build/bench/<name>
function(molvo_bench name)
  cmake_parse_arguments(MB "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${MB_SOURCES})
  set_target_properties(bench_${name} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${MB_LIBS})
endfunction()
