# Copies the public headers listed in MANIFEST (paths relative to SOURCE_DIR,
# or to GENERATED_DIR for generated ones) to OUTPUT_DIR/gifsmith/, rewriting
# each include of another project header, "gif/x.h", to <gifsmith/gif/x.h>.
# Fails when a public header includes a header that is not public.
#   cmake -DSOURCE_DIR=... -DGENERATED_DIR=... -DMANIFEST=... -DOUTPUT_DIR=... -P stage_headers.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${MANIFEST} headers)
file(REMOVE_RECURSE ${OUTPUT_DIR})
foreach(header ${headers})
  if(EXISTS ${GENERATED_DIR}/${header})
    set(path ${GENERATED_DIR}/${header})
  else()
    set(path ${SOURCE_DIR}/${header})
  endif()
  file(READ ${path} text)
  string(REGEX MATCHALL "#include \"[^\"]*\"" includes "${text}")
  foreach(include ${includes})
    string(REGEX REPLACE "#include \"([^\"]*)\"" "\\1" included "${include}")
    if(NOT included IN_LIST headers)
      message(FATAL_ERROR "The public header ${header} includes ${included}, which is not installed: "
                          "make that header public (cmake/package.cmake) or include it from a source file only.")
    endif()
  endforeach()
  string(REGEX REPLACE "#include \"([^\"]*)\"" "#include <gifsmith/\\1>" text "${text}")
  file(WRITE ${OUTPUT_DIR}/gifsmith/${header} "${text}")
endforeach()
