# Helpers shared by every folder: one static library per folder, one test program per test folder.

# The warnings of every program, library and test; errors in the CI build type.
set(MOLVO_WARNINGS -Wall -Wextra -Wno-unused-parameter $<$<CONFIG:CI>:-Werror>)

set(MOLVO_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QObject> <QtCore/QByteArray>
  <functional> <memory> <string> <vector> <map> <optional> <stdexcept>)
set(MOLVO_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QApplication>)

# Three precompiled headers serve every library and test program, which reuse them (REUSE_FROM) rather
# than each compiling its own. GCC takes a precompiled header only where every macro defined when it was
# built is defined alike, and -fPIC matches: so each one links no more than what all its users link (Qt
# gives every target -fPIC), and a user that defines a macro the headers test gets a -Winvalid-pch warning
# and compiles the headers from source.
set(MOLVO_PCH_SOURCE ${CMAKE_BINARY_DIR}/molvo_pch.cpp)
file(CONFIGURE OUTPUT ${MOLVO_PCH_SOURCE} CONTENT "// Carrier of a shared precompiled header.\n")

function(molvo_pch target)
  cmake_parse_arguments(MP "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${target} OBJECT ${MOLVO_PCH_SOURCE})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${target} PRIVATE ${MP_LIBS})
  target_compile_options(${target} PRIVATE ${MOLVO_WARNINGS})
  target_precompile_headers(${target} PRIVATE ${MP_HEADERS})
endfunction()

molvo_pch(molvo_pch_core HEADERS ${MOLVO_PCH_HEADERS} LIBS Qt6::Core)
molvo_pch(molvo_pch_widgets HEADERS ${MOLVO_PCH_HEADERS} ${MOLVO_PCH_WIDGETS} LIBS Qt6::Widgets)
molvo_pch(molvo_pch_test HEADERS ${MOLVO_PCH_HEADERS} <gtest/gtest.h> LIBS Qt6::Core GTest::gtest)

# molvo_library(<target> [WIDGETS] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library outside tests/ joins MOLVO_PROGRAM_LIBRARIES, in the order the folders are added, and so the
# program entry and the wiring test link it.
function(molvo_library target)
  cmake_parse_arguments(ML "WIDGETS" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ML_SOURCES})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT rel MATCHES "^tests(/|$)")
    set_property(GLOBAL APPEND PROPERTY MOLVO_PROGRAM_LIBRARIES ${target})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ML_PUBLIC_LIBS} PRIVATE ${ML_PRIVATE_LIBS})
  target_compile_options(${target} PRIVATE ${MOLVO_WARNINGS})
  if(ML_WIDGETS)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM molvo_pch_widgets)
  else()
    target_link_libraries(${target} PRIVATE Qt6::Core)
    target_precompile_headers(${target} REUSE_FROM molvo_pch_core)
  endif()
endfunction()

# molvo_test(<target> SOURCES ... LIBS ... LABELS ... [MAIN core|gui|program] [RULES] [TIMEOUT s])
# One executable per test folder, registered with CTest as one test so a database fixture is built
# once per program rather than once per case.
#   LABELS  what the program needs: unit (neither a database nor a window), db, gui; slow for a long one.
#   MAIN    the application object its main() creates (tests/support/TestMain.cpp): core, a QCoreApplication
#           (the default); gui, a QApplication; program, a QApplication named as the program is; render, a
#           QGuiApplication (rules that render or write reports: fonts and PDF need the font system).
#   RULES   a test of rules libraries: main() is core or render, and the build fails when the linked program
#           needs Qt Widgets (readelf lists libQt6Widgets among its needed libraries).
function(molvo_test target)
  cmake_parse_arguments(MT "RULES" "TIMEOUT;MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT MT_MAIN)
    set(MT_MAIN core)
  endif()
  if(MT_RULES AND NOT MT_MAIN MATCHES "^(core|render)$")
    message(FATAL_ERROR "${target}: a rules test runs under a QCoreApplication (MAIN core) or, to render, a QGuiApplication (MAIN render)")
  endif()
  if(NOT TARGET test_main_${MT_MAIN})
    message(FATAL_ERROR "${target}: MAIN is core, gui, program or render, not ${MT_MAIN}")
  endif()
  foreach(label IN LISTS MT_LABELS)
    if(NOT label MATCHES "^(unit|db|gui|slow)$")
      message(FATAL_ERROR "${target}: label ${label} is none of unit, db, gui, slow")
    endif()
  endforeach()
  if("unit" IN_LIST MT_LABELS AND ("db" IN_LIST MT_LABELS OR "gui" IN_LIST MT_LABELS))
    message(FATAL_ERROR "${target}: unit means no database and no window; label it db and/or gui instead")
  endif()
  add_executable(${target} ${MT_SOURCES})
  target_link_libraries(${target} PRIVATE ${MT_LIBS} test_main_${MT_MAIN} test_engine_lock_folder GTest::gtest)
  target_compile_options(${target} PRIVATE ${MOLVO_WARNINGS})
  target_link_libraries(${target} PRIVATE Qt6::Core)
  target_precompile_headers(${target} REUSE_FROM molvo_pch_test)
  if(MT_RULES)
    add_custom_command(TARGET ${target} POST_BUILD VERBATIM
      COMMAND sh -c "if readelf -d \"$0\" | grep -q 'libQt6Widgets'; then echo \"$0 links Qt Widgets\" >&2; exit 1; fi"
              $<TARGET_FILE:${target}>)
  endif()
  # Each run starts from an empty home (molvo_test_environment), so no run reads what an earlier one left.
  add_test(NAME ${target} COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && exec \"$0\" --gtest_brief=1"
           $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/testtmp/home/${target})
  if(NOT MT_TIMEOUT)
    set(MT_TIMEOUT 300)
  endif()
  set_tests_properties(${target} PROPERTIES LABELS "${MT_LABELS}" TIMEOUT ${MT_TIMEOUT})
  molvo_test_environment(${target})
endfunction()

# molvo_test_environment(<test> [NAME=value ...]): the environment every registered test runs in, with the
# test's own additions. Each test gets a home and desktop folders of its own, so nothing it or a program
# it starts writes (settings store, shared and data folders, error log, caches, office profiles) reaches
# the user's real home; scripts/test checks that the home it runs the suite in stays empty.
function(molvo_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/testtmp/home/${test})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    QT_QPA_PLATFORM=offscreen MOLVO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp MOLVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    HOME=${home} XDG_CONFIG_HOME=${home}/.config XDG_DATA_HOME=${home}/.local/share XDG_CACHE_HOME=${home}/.cache
    XDG_STATE_HOME=${home}/.local/state ${ARGN})
endfunction()

# molvo_test_screen_1366(<test>): the test's offscreen platform has one 1366 x 768 screen, the screen the
# program's people have, instead of the platform's 800 x 600 (the main window is kept inside its screen).
function(molvo_test_screen_1366 test)
  set(config ${CMAKE_BINARY_DIR}/testtmp/screen1366.json)
  file(CONFIGURE OUTPUT ${config}
       CONTENT "{\"screens\": [{\"name\": \"S1366\", \"x\": 0, \"y\": 0, \"width\": 1366, \"height\": 768}]}\n")
  set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION
    "QT_QPA_PLATFORM=set:offscreen:configfile=${config}")
endfunction()

# molvo_bench(<name> SOURCES ... LIBS ...): build/bench/<name>. A benchmark loads only the shared libraries
# it calls, as a process started for one report does (a text report loads no Qt Gui and none of its fonts
# and window libraries).
function(molvo_bench name)
  cmake_parse_arguments(MB "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${MB_SOURCES})
  set_target_properties(bench_${name} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${MB_LIBS} test_engine_lock_folder bench_scratch_home)
  target_link_options(bench_${name} PRIVATE LINKER:--as-needed)
endfunction()

# Qt's test library defines each test's source and build folders as absolute paths; no test here reads
# them (gtest's main, no QFINDTESTDATA), and leaving them out lets a clone in another folder hit ccache.
get_target_property(molvo_qttest_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER molvo_qttest_defs EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${molvo_qttest_defs}")
