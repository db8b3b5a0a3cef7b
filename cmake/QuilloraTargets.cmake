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

# The tests' TMPDIR: a private folder on a memory file system when the machine
# has one with room to spare, else the default temporary folder. The engine
# writes diaries with forced writes, and on a disk the suite mostly waits for
# them. The fixture testtmp (tests/testtmp.sh) makes the folder before the
# first test and removes it after the last.
if(QUILLORA_BUILD_TESTS AND NOT DEFINED QUILLORA_TEST_TMPDIR)
  set(_test_tmpdir "")
  execute_process(COMMAND stat -f -c %T /dev/shm OUTPUT_VARIABLE _fs
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _fs_rc)
  execute_process(COMMAND df -P -k /dev/shm OUTPUT_VARIABLE _df ERROR_QUIET)
  execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND test -w /dev/shm RESULT_VARIABLE _writable_rc)
  if(_fs_rc EQUAL 0 AND _fs STREQUAL "tmpfs" AND _writable_rc EQUAL 0 AND _df MATCHES "\n[^ ]+ +[0-9]+ +[0-9]+ +([0-9]+)")
    # At least 1 GiB free: the tests side by side hold under 100 MB (85 MB
    # measured at the peak of a run with sixteen slots).
    if(CMAKE_MATCH_1 GREATER_EQUAL 1048576)
      string(MD5 _build_hash "${CMAKE_BINARY_DIR}")
      string(SUBSTRING "${_build_hash}" 0 8 _build_hash)
      set(_test_tmpdir "/dev/shm/quillora-tests-${_uid}-${_build_hash}")
    endif()
  endif()
  set(QUILLORA_TEST_TMPDIR "${_test_tmpdir}" CACHE PATH
    "TMPDIR of the tests (a folder of tests/testtmp.sh); empty: the default temporary folder")
  message(STATUS "Temporary folder of the tests: ${QUILLORA_TEST_TMPDIR}")
endif()
if(QUILLORA_BUILD_TESTS AND QUILLORA_TEST_TMPDIR)
  add_test(NAME testtmp_start
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/testtmp.sh start ${QUILLORA_TEST_TMPDIR})
  add_test(NAME testtmp_stop
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/testtmp.sh stop ${QUILLORA_TEST_TMPDIR})
  set_tests_properties(testtmp_start PROPERTIES FIXTURES_SETUP testtmp TIMEOUT 60)
  set_tests_properties(testtmp_stop PROPERTIES FIXTURES_CLEANUP testtmp TIMEOUT 300)
endif()

# The tests that the sanitizer run (scripts/sanitize.sh) builds and runs carry
# the label memory, and the target memory_tests builds them: every unit test,
# and the tests of the layers that handle raw memory, outside input and C
# libraries (the folders below), and those marked MEMORY. Server tests never:
# the test server cannot load instrumented plug-ins.
set(QUILLORA_MEMORY_FOLDERS platform keyholder database records editor)
add_custom_target(memory_tests)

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

# quillora_test(<name> LABEL <unit|gui|db|server> [MEMORY] SOURCES ... [LIBS ...])
# One test executable per file, registered with CTest under its label; every
# test links the shared support of tests/support. Tests labelled server run
# inside the fixture fbserver and find the server's settings through
# QUILLORA_FB_SERVER_ENV.
function(quillora_test name)
  if(NOT QUILLORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "MEMORY" "LABEL" "SOURCES;LIBS" ${ARGN})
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
  # glibc fills freed memory with 0xa5 (and new memory with its complement),
  # so that a test that reads memory after its release, or before it is
  # set, reads garbage rather than the old value; the sanitizer build's own
  # allocator ignores it.
  set(env "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;TZ=UTC;QUILLORA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;XDG_RUNTIME_DIR=${runtime_dir};GST_REGISTRY=${CMAKE_BINARY_DIR}/gstreamer-registry.bin;GLIBC_TUNABLES=glibc.malloc.perturb=165")
  set(fixtures "")
  if(QUILLORA_TEST_TMPDIR)
    list(APPEND env "TMPDIR=${QUILLORA_TEST_TMPDIR}")
    list(APPEND fixtures testtmp)
  endif()
  if(ARG_LABEL STREQUAL "server")
    quillora_server_fixture()
    list(APPEND env "QUILLORA_FB_SERVER_ENV=${QUILLORA_FBSERVER_DIR}/server.env")
    list(APPEND fixtures fbserver)
  endif()
  set(labels ${ARG_LABEL})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  if(NOT ARG_LABEL STREQUAL "server" AND
     (ARG_MEMORY OR ARG_LABEL STREQUAL "unit" OR folder IN_LIST QUILLORA_MEMORY_FOLDERS))
    list(APPEND labels memory)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE quillora_options Qt6::Test ${ARG_LIBS} quillora_testsupport)
  target_precompile_headers(${name} REUSE_FROM quillora_pch)
  if(ARG_LABEL MATCHES "^(db|server)$")
    add_dependencies(${name} fbclient_root)
  endif()
  # A diary opened with its check on is checked by the helper process.
  if(ARG_LABEL MATCHES "^(db|server|gui)$")
    add_dependencies(${name} DiaryHelper)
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
    LABELS "${labels}"
    TIMEOUT ${timeout}
    ENVIRONMENT "${env};QTEST_FUNCTION_TIMEOUT=${function_timeout}")
  if(fixtures)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  # A test keeps a core busy and takes two of CTest's slots; the scripts give
  # CTest two slots a core. A server test mostly waits for the server's
  # answers and takes one, so that it runs beside the others.
  if(NOT ARG_LABEL STREQUAL "server")
    set_tests_properties(${name} PROPERTIES PROCESSORS 2)
  endif()
  if(memory IN_LIST labels)
    add_dependencies(memory_tests ${name})
  endif()
endfunction()
