include(CMakePackageConfigHelpers)

set(GLOBALFUNC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/globalfunc)
install(EXPORT globalfuncTargets NAMESPACE globalfunc:: DESTINATION ${GLOBALFUNC_CMAKE_DIR})
configure_package_config_file(cmake/globalfuncConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/globalfuncConfig.cmake INSTALL_DESTINATION ${GLOBALFUNC_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/globalfuncConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/globalfuncConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/globalfuncConfigVersion.cmake
        DESTINATION ${GLOBALFUNC_CMAKE_DIR})

if(GLOBALFUNC_WINDOWS)
  set(GLOBALFUNC_PC_PLATFORM "-lkernel32 -luser32 -lgdi32 -ladvapi32 -lshell32 -lole32 -lcomdlg32 -lversion -lmsimg32")
  set(GLOBALFUNC_PC_CFLAGS "")
else()
  set(GLOBALFUNC_PC_PLATFORM "-lgfplatform")
  set(GLOBALFUNC_PC_CFLAGS "-I\${includedir}/globalfunc/platform")
endif()
# The prefix is found from the file's own place, so that `cmake --install --prefix DIR` gives a
# working file wherever DIR is.
file(RELATIVE_PATH GLOBALFUNC_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(cmake/globalfunc.pc.in ${CMAKE_CURRENT_BINARY_DIR}/globalfunc.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/globalfunc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
