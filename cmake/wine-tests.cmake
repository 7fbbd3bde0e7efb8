# The Windows build's tests: GoogleTest built from Debian's sources for i686, and every test
# program run under Wine in one throw-away session (prefix, home, Xvfb display) per CTest run.
set(GLOBALFUNC_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(NOT EXISTS ${GLOBALFUNC_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GLOBALFUNC_GOOGLETEST_SOURCE} (package googletest)")
endif()
set(INSTALL_GTEST OFF)
add_subdirectory(${GLOBALFUNC_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(GLOBALFUNC_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(GLOBALFUNC_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)

add_test(NAME wine.start COMMAND ${GLOBALFUNC_WINE_RUN} start ${GLOBALFUNC_WINE_SESSION})
add_test(NAME wine.stop COMMAND ${GLOBALFUNC_WINE_RUN} stop ${GLOBALFUNC_WINE_SESSION})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 400)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# One CTest test per program: the program runs all its cases in one Wine process, and
# --gtest_brief keeps the log to the failures and the counts. The DLLs it links are copied next
# to it, where Windows looks first, so the build tree keeps the layout of the Linux build.
function(globalfunc_add_wine_test target)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:${target}>
                             $<TARGET_FILE_DIR:${target}>
                     COMMAND_EXPAND_LISTS)
  add_test(NAME ${target} COMMAND ${GLOBALFUNC_WINE_RUN} exec ${GLOBALFUNC_WINE_SESSION}
                                  $<TARGET_FILE:${target}> --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900)
endfunction()
