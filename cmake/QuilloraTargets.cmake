# Every library and test reuses one precompiled header of the Qt core headers.
file(WRITE ${CMAKE_BINARY_DIR}/pch_dummy.cpp "void quillora_pch_anchor() {}\n")
add_library(quillora_pch STATIC ${CMAKE_BINARY_DIR}/pch_dummy.cpp)
set_target_properties(quillora_pch PROPERTIES AUTOMOC OFF)
target_link_libraries(quillora_pch PUBLIC quillora_options Qt6::Core)
target_precompile_headers(quillora_pch PRIVATE <QtCore/QtCore>)

# quillora_library(<name> [SOURCES ...] [LIBS ...])
# One static library per folder; a folder without sources yet is an
# interface library so that dependants can already name it.
function(quillora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC quillora_options ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM quillora_pch)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# The private Firebird server of the tests labelled server (tests/fbserver.sh).
set(QUILLORA_FBSERVER_DIR ${CMAKE_BINARY_DIR}/fbserver)

# quillora_server_fixture()
# Registers the CTest fixture fbserver, which starts the server before the
# first test labelled server and stops it after the last. Later calls do
# nothing, so every place that needs the fixture may call it.
function(quillora_server_fixture)
  get_property(registered GLOBAL PROPERTY QUILLORA_SERVER_FIXTURE)
  if(registered OR NOT QUILLORA_BUILD_TESTS)
    return()
  endif()
  set_property(GLOBAL PROPERTY QUILLORA_SERVER_FIXTURE ON)
  add_test(NAME fbserver_start
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/fbserver.sh start ${QUILLORA_FBSERVER_DIR})
  add_test(NAME fbserver_stop
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/fbserver.sh stop ${QUILLORA_FBSERVER_DIR})
  set_tests_properties(fbserver_start PROPERTIES FIXTURES_SETUP fbserver)
  set_tests_properties(fbserver_stop PROPERTIES FIXTURES_CLEANUP fbserver)
  # The server's clock zone and locale follow the tests'.
  set_tests_properties(fbserver_start fbserver_stop PROPERTIES
    LABELS server
    TIMEOUT 60
    ENVIRONMENT "LANG=C.UTF-8;TZ=UTC")
endfunction()

# quillora_test(<name> LABEL <unit|gui|db|server> SOURCES ... [LIBS ...])
# One test executable per file, registered with CTest under its label; every
# test links the shared support of tests/support. Tests labelled server run
# inside the fixture fbserver and find the server's settings through
# QUILLORA_FB_SERVER_ENV.
function(quillora_test name)
  if(NOT QUILLORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|gui|db|server)$")
    message(FATAL_ERROR "quillora_test(${name}): LABEL must be unit, gui, db or server")
  endif()
  # Each test gets a private runtime folder, so the second-start sockets of
  # tests running side by side (or of a Diary the developer has open) never meet.
  set(runtime_dir "${CMAKE_BINARY_DIR}/run/${name}")
  file(MAKE_DIRECTORY "${runtime_dir}")
  file(CHMOD "${runtime_dir}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # The tests share one GStreamer plug-in registry instead of scanning the
  # plug-ins again in every test's fresh home.
  set(env "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;TZ=UTC;QUILLORA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;XDG_RUNTIME_DIR=${runtime_dir};GST_REGISTRY=${CMAKE_BINARY_DIR}/gstreamer-registry.bin")
  if(ARG_LABEL STREQUAL "server")
    quillora_server_fixture()
    list(APPEND env "QUILLORA_FB_SERVER_ENV=${QUILLORA_FBSERVER_DIR}/server.env")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE quillora_options Qt6::Test ${ARG_LIBS} quillora_testsupport)
  target_precompile_headers(${name} REUSE_FROM quillora_pch)
  if(ARG_LABEL MATCHES "^(db|server)$")
    add_dependencies(${name} fbclient_root)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # Tests on diary files wait for the disk; on a busy machine the file tests
  # need several times their usual minute. One test function with many rows
  # (a table of interrupted file replacements) may take as long as its whole
  # test: Qt Test's own limit per function follows CTest's.
  set(timeout 300)
  if(ARG_LABEL MATCHES "^(db|server)$")
    set(timeout 900)
  endif()
  math(EXPR function_timeout "${timeout} * 1000")
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL}
    TIMEOUT ${timeout}
    ENVIRONMENT "${env};QTEST_FUNCTION_TIMEOUT=${function_timeout}")
  if(ARG_LABEL STREQUAL "server")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED fbserver)
  endif()
endfunction()
