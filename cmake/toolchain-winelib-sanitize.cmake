# The Winelib toolchain of the sanitizer build (scripts/test --sanitize): the same compilers behind the
# wrappers in cmake/sanitize, which build every module with AddressSanitizer and UndefinedBehaviorSanitizer.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-winelib.cmake)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/sanitize/winegcc)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/sanitize/wineg++)
set(QO_SANITIZE ON CACHE BOOL "modules built with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
