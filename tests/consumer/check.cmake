# Installs a build tree into WORK/install, builds the consumer project against it and compares
# what the consumer prints with EXPECTED, its lines joined by "|".
#   cmake -DBUILD_DIR=... -DWORK=... -DEXPECTED=... [-DTOOLCHAIN=...] [-DRUNNER=...] -P check.cmake
# RUNNER is a command put in front of the program, its words joined by "|" (the Wine session of
# a Windows build). With PKG_CONFIG (a native build), the same program is also built with the
# compiler flags of the installed globalfunc.pc alone.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/install)

set(configure -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/build -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN)
  # A cross build finds packages only under its root paths; the install folder is one more.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_FIND_ROOT_PATH=${WORK}/install)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${WORK}/install)
endif()
run("configure" ${CMAKE_COMMAND} ${configure})
run("build" ${CMAKE_COMMAND} --build ${WORK}/build)

string(REPLACE "|" ";" runner "${RUNNER}")
function(check program)
  execute_process(COMMAND ${runner} ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE "\n" "|" printed "${out}")
  if(NOT status EQUAL 0 OR NOT printed STREQUAL EXPECTED)
    message(FATAL_ERROR "${program} exited with ${status}, printed\n${out}\n${err}\nexpected\n${EXPECTED}")
  endif()
  message("${program} printed: ${printed}")
endfunction()

file(GLOB program ${WORK}/build/consumer ${WORK}/build/consumer.exe)
check(${program})

if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${WORK}/install/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs globalfunc RESULT_VARIABLE status
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know the installed globalfunc")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("pkg-config build" ${CXX} -std=c++20 ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${flags}
      -Wl,-rpath,${WORK}/install/lib -o ${WORK}/pkg-config-consumer)
  check(${WORK}/pkg-config-consumer)
endif()
