# The Debian package of the Linux target: `cpack -G DEB` in a build tree (the release build for
# a package to hand out) gives globalfunc_VERSION_ARCH.deb with everything `cmake --install`
# puts in place, under /usr. Its run-time dependencies are read from the programs and libraries
# themselves (dpkg-shlibdeps, package dpkg-dev), so that a new library linked anywhere is
# declared without a list to keep.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME globalfunc)
set(CPACK_PACKAGE_VENDOR "globalfunc")
set(CPACK_PACKAGE_CONTACT "globalfunc maintainers <globalfunc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Shared functions of a handset companion suite, and the globalfunc import tool")
set(CPACK_PACKAGE_DESCRIPTION
    "One class, CGlobalFunc, of helpers for paths, names, media types, sizes, times, text\n\
encodings, identifier lists, drawing and the suite's environment, built over a Win32 subset\n\
of its own. The globalfunc tool brings a handset's files into the user's Pictures, Videos\n\
and Music (globalfunc import) and describes media files (globalfunc info).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text is measured with DejaVu; message boxes and file dialogs open through zenity on a display.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity")
include(CPack)
