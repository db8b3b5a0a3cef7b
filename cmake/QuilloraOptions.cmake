# One interface target carries the compiler options every target links.
add_library(quillora_options INTERFACE)
target_compile_features(quillora_options INTERFACE cxx_std_20)
target_compile_options(quillora_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(QUILLORA_WERROR)
  target_compile_options(quillora_options INTERFACE -Werror)
endif()
target_compile_definitions(quillora_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
