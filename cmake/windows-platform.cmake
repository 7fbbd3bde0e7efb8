# On Windows the platform is the real Win32 API: the target only names its import libraries,
# so that library code links `gfplatform` on both targets.
add_library(gfplatform INTERFACE)
target_link_libraries(gfplatform INTERFACE kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32
                                           version msimg32 strmiids uuid)
# The i686 default is x87, whose extended precision changes single- and double-precision results.
target_compile_options(globalfunc_flags INTERFACE -msse2 -mfpmath=sse)
# The compiler's runtime (libgcc, libstdc++, winpthreads) goes into each module, so the DLLs and
# programs need nothing but system DLLs.
target_link_options(globalfunc_flags INTERFACE -static)
install(TARGETS gfplatform EXPORT globalfuncTargets)
