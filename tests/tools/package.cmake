# The Debian package as a user gets it: made with cpack from the build tree, unpacked into a
# scratch root with dpkg-deb, its declared dependencies read back, and its tools run from there
# in a session of their own.
#   cmake -DBUILD_DIR=... -DSESSION=... -DSAMPLE_DUMP=... -DWORK=... -P package.cmake
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
  set(errors "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
# gzip, not xz: the package is made for the test, and the test should be quick.
run("cpack" cpack -G DEB -B ${WORK} -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip
    --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB package ${WORK}/globalfunc_*.deb)
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${package}")
endif()

run("dpkg-deb -f" dpkg-deb -f ${package} Package Depends)
foreach(needed "Package: globalfunc" "libstdc\\+\\+6" "libsqlite3-0" "libpixman-1-0" "libavformat"
               "libtag")
  if(NOT output MATCHES "${needed}")
    message(FATAL_ERROR "the package does not declare ${needed}:\n${output}")
  endif()
endforeach()

run("dpkg-deb -x" dpkg-deb -x ${package} ${WORK}/root)
set(usr ${WORK}/root/usr)
foreach(file bin/globalfunc bin/reg bin/QelRegistry.exe lib/globalfunc/QelMedia.dll
             lib/libglobalfunc.so include/globalfunc/GlobalFunc.h
             lib/cmake/globalfunc/globalfuncConfig.cmake lib/pkgconfig/globalfunc.pc)
  if(NOT EXISTS ${usr}/${file})
    message(FATAL_ERROR "the package lacks /usr/${file}")
  endif()
endforeach()

run("globalfunc size" ${SESSION} ${WORK}/sessions ${usr}/bin/globalfunc size 1234567)
if(NOT output MATCHES "compact +1.18M")
  message(FATAL_ERROR "the packaged globalfunc printed\n${output}")
endif()
run("QelRegistry.exe" ${SESSION} ${WORK}/sessions ${usr}/bin/QelRegistry.exe)
if(NOT errors MATCHES "registered .*\\\\usr\\\\lib\\\\globalfunc\\\\QelMedia.dll")
  message(FATAL_ERROR "the packaged QelRegistry.exe printed\n${errors}")
endif()
# The main job from the package alone: its QelRegistry.exe registers its component, which tells
# that the MP4 holding only sound is a sound.
run("sample-dump" ${SAMPLE_DUMP} ${WORK}/card)
run("globalfunc import" ${SESSION} ${WORK}/sessions ${usr}/bin/globalfunc import ${WORK}/card
    --into ${WORK}/library)
foreach(file Pictures/IMG_0001.jpg Pictures/IMG_0001\(1\).jpg Music/song.mp3 Music/voice.mp4
             Videos/clip.mp4 Handset/theme.mmk)
  if(NOT EXISTS ${WORK}/library/${file})
    message(FATAL_ERROR "the packaged globalfunc import made no ${file}:\n${output}${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
