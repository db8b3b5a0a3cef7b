# One interface target carries the compiler options every target links.
add_library(quillora_options INTERFACE)
target_compile_features(quillora_options INTERFACE cxx_std_20)
target_compile_options(quillora_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(QUILLORA_WERROR)
  target_compile_options(quillora_options INTERFACE -Werror)
endif()
# Everything that links quillora_options is instrumented, the Firebird
# plug-ins included; the compiler links the sanitizer runtimes into them, so
# they still link with --no-undefined.
if(QUILLORA_SANITIZE)
  set(_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_compile_options(quillora_options INTERFACE ${_sanitize})
  target_link_options(quillora_options INTERFACE ${_sanitize})
endif()
target_compile_definitions(quillora_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
# Debug information stays compressed, in the objects and in what links them:
# every test program carries the debug information of the whole program.
target_compile_options(quillora_options INTERFACE -gz)
target_link_options(quillora_options INTERFACE -gz)
