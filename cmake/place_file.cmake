# cmake -DSRC=<file> -DDST=<file> -P place_file.cmake
# Puts SRC at DST as a hard link, or as a copy where a hard link cannot be
# made (another file system). DST is replaced.
if(NOT SRC OR NOT DST)
  message(FATAL_ERROR "place_file.cmake wants -DSRC=... -DDST=...")
endif()
file(REMOVE ${DST})
file(CREATE_LINK ${SRC} ${DST} COPY_ON_ERROR)
