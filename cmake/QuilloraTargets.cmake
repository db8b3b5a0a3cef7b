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

# quillora_test(<name> LABEL <unit|gui|db|server> SOURCES ... [LIBS ...])
# One test executable per file, registered with CTest under its label.
function(quillora_test name)
  if(NOT QUILLORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|gui|db|server)$")
    message(FATAL_ERROR "quillora_test(${name}): LABEL must be unit, gui, db or server")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE quillora_options Qt6::Test ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM quillora_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL}
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;TZ=UTC;QUILLORA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
