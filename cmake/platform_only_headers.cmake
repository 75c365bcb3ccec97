# Only src/platform may include the headers of the platform's libraries
# (libvorbisfile: only src/sound). Targets built from elsewhere search first
# a folder of stand-ins, one for each of those headers, whose only line is an
# #error, so that such an include fails to compile even where the real header
# sits on the compiler's default path (<epoxy/gl.h>, <SDL2/SDL.h>, <iconv.h>).

# Writes the stand-in of header `name` under `root`; `owner` is the folder
# that may include the real one.
function(kesto_write_stand_in root name owner)
  file(CONFIGURE OUTPUT ${root}/${name} CONTENT "#error \"<${name}> is for ${owner} only\"\n")
endfunction()

# Stand-ins for every header of `dir`, named `prefix` followed by the
# header's path inside `dir`.
function(kesto_write_stand_ins root dir prefix owner)
  file(GLOB_RECURSE headers RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp)
  foreach(header ${headers})
    kesto_write_stand_in(${root} "${prefix}${header}" ${owner})
  endforeach()
endfunction()

# Stand-ins for the headers in FOLDERS (names of folders on the compiler's
# default path), for the headers of INCLUDE_DIRS (the packages' own include
# folders, reachable both bare and through the folder's name) and for the
# single headers FILES; OWNER names the folder that may include them.
function(kesto_make_stand_ins root)
  cmake_parse_arguments(ARG "" "OWNER" "FOLDERS;INCLUDE_DIRS;FILES" ${ARGN})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(defaults ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  foreach(folder ${ARG_FOLDERS})
    foreach(base ${defaults})
      if(IS_DIRECTORY ${base}/${folder})
        kesto_write_stand_ins(${root} ${base}/${folder} "${folder}/" ${ARG_OWNER})
      endif()
    endforeach()
  endforeach()
  foreach(dir ${ARG_INCLUDE_DIRS})
    if(IS_DIRECTORY ${dir} AND NOT dir IN_LIST defaults)
      get_filename_component(folder ${dir} NAME)
      kesto_write_stand_ins(${root} ${dir} "" ${ARG_OWNER})
      kesto_write_stand_ins(${root} ${dir} "${folder}/" ${ARG_OWNER})
    endif()
  endforeach()
  foreach(name ${ARG_FILES})
    kesto_write_stand_in(${root} ${name} ${ARG_OWNER})
  endforeach()
endfunction()

set(KESTO_PLATFORM_STAND_INS ${CMAKE_BINARY_DIR}/stand_ins/platform)
set(KESTO_VORBIS_STAND_INS ${CMAKE_BINARY_DIR}/stand_ins/vorbis)
kesto_make_stand_ins(${KESTO_PLATFORM_STAND_INS} OWNER src/platform
  FOLDERS SDL2 epoxy GL EGL KHR X11 freetype2 fontconfig
          libavformat libavcodec libavutil libswscale libswresample
  INCLUDE_DIRS ${KESTO_SDL2_INCLUDE_DIRS} ${KESTO_PLATFORM_DEPS_INCLUDE_DIRS} ${KESTO_MEDIA_INCLUDE_DIRS}
  FILES iconv.h dlfcn.h)
kesto_make_stand_ins(${KESTO_VORBIS_STAND_INS} OWNER src/sound
  FOLDERS vorbis ogg
  INCLUDE_DIRS ${KESTO_VORBIS_INCLUDE_DIRS})

# Puts the stand-ins in front of a target's include path. SOUND: the target
# may include libvorbisfile.
function(kesto_forbid_platform_headers target)
  cmake_parse_arguments(ARG "SOUND" "" "" ${ARGN})
  target_include_directories(${target} BEFORE PRIVATE ${KESTO_PLATFORM_STAND_INS})
  if(NOT ARG_SOUND)
    target_include_directories(${target} BEFORE PRIVATE ${KESTO_VORBIS_STAND_INS})
  endif()
endfunction()
