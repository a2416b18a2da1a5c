# The layers point only down. Run as
#   cmake -DSOURCE_DIR=<checkout> -P check_layers.cmake
# For every folder of the tree, the folders its sources may include from
# (system headers, written <...>, are always allowed). The first rule whose
# folder prefixes a file's path decides; a quoted include outside the
# allowed folders fails the check with the file and the include. The tool
# and the demonstration program use the public headers only: an include of
# an internal/ folder from there fails too.
set(rules
  "gif/lzw/|gif/lzw/"
  "gif/format/|gif/format/ gif/lzw/ platform/core"
  "gif/color/|gif/color/ gif/format/ platform/core"
  "gif/render/|gif/render/ gif/color/ gif/format/ platform/core"
  "gif/optimize/|gif/optimize/ gif/render/ gif/color/ gif/format/ gif/lzw/ platform/core"
  "gif/edit/|gif/edit/ gif/optimize/ gif/render/ gif/color/ gif/format/ platform/core"
  "gif/|gif/ platform/core"
  "platform/controls/|platform/core platform/controls/"
  "platform/fltk/|platform/"
  "platform/|platform/core"
  "tools/io/|tools/io/ gif/ platform/core"
  "tools/|tools/ gif/ platform/core"
  "demo/|demo/ tools/io/ gif/ platform/")

# platform/core: the headless host layer, without the controls and the
# window system over the toolkit.
function(allowed include targets result)
  foreach(target ${targets})
    if(target STREQUAL "platform/core")
      if(include MATCHES "^platform/" AND NOT include MATCHES "^platform/(controls|fltk)/")
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    else()
      string(LENGTH "${target}" length)
      string(SUBSTRING "${include}" 0 ${length} head)
      if(head STREQUAL target)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/gif/*.h ${SOURCE_DIR}/gif/*.cpp ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/demo/*.h ${SOURCE_DIR}/demo/*.cpp)
set(broken 0)
foreach(source ${sources})
  set(targets "")
  foreach(rule ${rules})
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 folder)
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${source}" 0 ${length} head)
    if(head STREQUAL folder)
      list(GET parts 1 targets)
      string(REPLACE " " ";" targets "${targets}")
      break()
    endif()
  endforeach()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" include "${line}")
    allowed("${include}" "${targets}" ok)
    if(source MATCHES "^(tools|demo)/" AND include MATCHES "(^|/)internal/")
      set(ok FALSE)
    endif()
    if(NOT ok)
      message(SEND_ERROR "${source}: includes ${include}, outside its layer's reach (${targets})")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(broken GREATER 0)
  message(FATAL_ERROR "${broken} includes point up or sideways")
endif()
message(STATUS "${count} files, every include points down")
