# Helpers for Winelib DLLs, programs, resource-only PE DLLs and GoogleTest tests run under Wine.
#
# Everything that the installer places into the printer-driver folder is also copied into
# ${QO_STAGE_DIR} in its installed form: a DLL as x.dll (the ELF itself, which Wine loads by that name),
# a program as X.exe (the ELF copy, which keeps the raw command line and the exit code), resource
# libraries as they are. scripts/prefix installs the stage into a Wine prefix; tests may start programs
# from it directly.

set(QO_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE INTERNAL "installed form of the package")
set(QO_LIB_DIR ${CMAKE_BINARY_DIR}/lib CACHE INTERNAL "import libraries of our own DLLs")
# Every target that puts a file into the stage names itself in the global property QO_STAGED_TARGETS (the
# demo target builds them all; see the top-level CMakeLists.txt).
file(MAKE_DIRECTORY ${QO_STAGE_DIR} ${QO_LIB_DIR})

# Compiles .rc files with Wine's resource compiler into .res files that winegcc links into the module.
function(_qo_compile_rc out_var)
  set(res_files)
  foreach(rc IN LISTS ARGN)
    get_filename_component(abs ${rc} ABSOLUTE)
    get_filename_component(base ${rc} NAME_WE)
    get_filename_component(dir ${abs} DIRECTORY)
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${base}.res)
    add_custom_command(OUTPUT ${res}
      COMMAND wrc --nostdinc -I${dir} -I${CMAKE_SOURCE_DIR}/resources/include -I/usr/include/wine/wine/windows
              -DWINE_RC -o ${res} ${abs}
      DEPENDS ${abs}
      IMPLICIT_DEPENDS C ${abs}
      COMMENT "wrc ${rc}" VERBATIM)
    set_source_files_properties(${res} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)  # linked into the module
    list(APPEND res_files ${res})
  endforeach()
  set(${out_var} ${res_files} PARENT_SCOPE)
endfunction()

# Splits SOURCES into C/C++ sources and .rc files.
function(_qo_split_sources src_var rc_var)
  set(srcs)
  set(rcs)
  foreach(s IN LISTS ARGN)
    if(s MATCHES "\\.rc$")
      list(APPEND rcs ${s})
    else()
      list(APPEND srcs ${s})
    endif()
  endforeach()
  set(${src_var} ${srcs} PARENT_SCOPE)
  set(${rc_var} ${rcs} PARENT_SCOPE)
endfunction()

# qo_add_dll(name SPEC x.spec SOURCES ... [LIBS ...] [NO_STAGE])
# Builds name.dll.so with the exports of the spec file, copies it to name.dll beside it (and to the stage)
# and writes the import library libname.a into ${QO_LIB_DIR} for callers that link it ahead of Wine's.
function(qo_add_dll name)
  cmake_parse_arguments(A "NO_STAGE" "SPEC" "SOURCES;LIBS" ${ARGN})
  _qo_split_sources(srcs rcs ${A_SOURCES})
  _qo_compile_rc(res ${rcs})
  get_filename_component(spec ${A_SPEC} ABSOLUTE)
  add_library(${name} SHARED ${srcs} ${res})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll.so" LINK_DEPENDS ${spec})
  target_link_options(${name} PRIVATE -shared ${spec})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(implib ${QO_LIB_DIR}/lib${name}.a)
  add_custom_command(OUTPUT ${implib}
    COMMAND winebuild -w --implib -o ${implib} --export ${spec}
    DEPENDS ${spec} COMMENT "import library ${name}" VERBATIM)
  add_custom_target(${name}_implib DEPENDS ${implib})
  add_dependencies(${name} ${name}_implib)
  set(copies COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>/${name}.dll)
  if(NOT A_NO_STAGE)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${QO_STAGE_DIR}/${name}.dll)
    set_property(GLOBAL APPEND PROPERTY QO_STAGED_TARGETS ${name})
  endif()
  add_custom_command(TARGET ${name} POST_BUILD ${copies} VERBATIM)
endfunction()

# Links the import library of one of our DLLs (built by qo_add_dll) ahead of Wine's own.
function(qo_link_our_dll target dll)
  add_dependencies(${target} ${dll})
  # An archive only serves the symbols still missing where it stands. First among the libraries, it serves
  # the module's own objects ahead of any Wine import library given in LIBS (gdi32 there would otherwise keep
  # ExtEscape); once more after them, it serves the static libraries given there. Names a static library calls
  # still go to a Wine library listed after that static library and before this second place.
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    set(libs "")
  endif()
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES -L${QO_LIB_DIR} -l${dll} ${libs} -l${dll})
  # Relink when the DLL exports more names (the import library is named by -l, which ninja cannot see).
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QO_LIB_DIR}/lib${dll}.a)
  # Wine finds the DLL beside the module that imports it (the stage holds both side by side as well). The copy
  # is renewed on every build in which the DLL changed, not only when this module relinks.
  add_custom_target(${target}_copies_${dll} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE_DIR:${dll}>/${dll}.dll
            $<TARGET_FILE_DIR:${target}>/${dll}.dll
    VERBATIM)
  add_dependencies(${target}_copies_${dll} ${dll})
  add_dependencies(${target} ${target}_copies_${dll})
endfunction()

# qo_add_program(name [GUI|CONSOLE] SOURCES ... [LIBS ...] [NO_STAGE])
function(qo_add_program name)
  cmake_parse_arguments(A "GUI;CONSOLE;NO_STAGE" "" "SOURCES;LIBS" ${ARGN})
  _qo_split_sources(srcs rcs ${A_SOURCES})
  _qo_compile_rc(res ${rcs})
  add_executable(${name} ${srcs} ${res})
  if(A_GUI)
    target_link_options(${name} PRIVATE -mwindows)
  else()
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(NOT A_NO_STAGE)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}>.so ${QO_STAGE_DIR}/${name}.exe VERBATIM)
    set_property(GLOBAL APPEND PROPERTY QO_STAGED_TARGETS ${name})
  endif()
endfunction()

# qo_add_resource_dll(name RC file.rc [DEPENDS ...] [INCLUDES dir ...] [NO_STAGE])
# A resource-only PE DLL (language libraries and picture libraries lie outside the program code). INCLUDES
# are further folders of included files and pictures (pictures drawn at build time). NO_STAGE keeps a library
# that only tests use out of the installed package.
function(qo_add_resource_dll name)
  cmake_parse_arguments(A "NO_STAGE" "RC" "DEPENDS;INCLUDES" ${ARGN})
  get_filename_component(rc ${A_RC} ABSOLUTE)
  get_filename_component(dir ${rc} DIRECTORY)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.res.o)
  set(dll ${CMAKE_CURRENT_BINARY_DIR}/${name}.dll)
  set(stage COMMAND ${CMAKE_COMMAND} -E copy ${dll} ${QO_STAGE_DIR}/${name}.dll)
  if(A_NO_STAGE)
    set(stage)
  endif()
  set(includes)
  foreach(include IN LISTS A_INCLUDES)
    list(APPEND includes -I${include})
  endforeach()
  add_custom_command(OUTPUT ${dll}
    COMMAND x86_64-w64-mingw32-windres -c 65001 -O coff -I${dir} ${includes} -I${CMAKE_SOURCE_DIR}/resources/include
            -i ${rc} -o ${obj}
    COMMAND x86_64-w64-mingw32-gcc -shared -nostdlib -Wl,-e,0 -o ${dll} ${obj}
    ${stage}
    DEPENDS ${rc} ${A_DEPENDS}
    IMPLICIT_DEPENDS C ${rc}
    COMMENT "resource library ${name}.dll" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${dll})
  if(NOT A_NO_STAGE)
    set_property(GLOBAL APPEND PROPERTY QO_STAGED_TARGETS ${name})
  endif()
endfunction()

# qo_add_test(name SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [GUI])
# A GoogleTest program run by CTest under Wine in the build tree's prefix (see tests/CMakeLists.txt).
function(qo_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Instrumented programs run several times slower: the sanitizer build gives each test twice its time.
  if(QO_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 2")
  endif()
  _qo_split_sources(srcs rcs ${A_SOURCES})
  _qo_compile_rc(res ${rcs})
  add_executable(${name} ${srcs} ${res})
  target_link_options(${name} PRIVATE -mconsole)
  # A test program's own code is not optimized: it spends its time waiting on windows, devices and the
  # spooler, and optimizing it (GoogleTest's templates above all) cost over half of each build's compile time.
  # The product's code it tests comes optimized from the product's libraries.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${A_LIBS} gtest gtest_main pthread)
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/run-under-wine $<TARGET_FILE:${name}>.so)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    FIXTURES_REQUIRED wineserver
    LABELS "${A_LABELS}"
    ENVIRONMENT "QO_STAGE_DIR=${QO_STAGE_DIR};QO_SOURCE_DIR=${CMAKE_SOURCE_DIR};QO_BINARY_DIR=${CMAKE_BINARY_DIR};QO_TEST_TIMEOUT=${A_TIMEOUT}")
  # The sanitizer build runs a test without the sanitizer runtimes when tests/CMakeLists.txt lists it.
  if(name IN_LIST QO_UNSANITIZED_TESTS)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QO_UNSANITIZED=1")
  endif()
endfunction()
