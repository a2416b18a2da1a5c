# Installs a build into a scratch prefix and uses it from outside the tree:
# the installed tool prints the version, its manual page and bash completion
# are in place (the completion loads in bash), the demonstration program
# (when built) lies beside LOGO.GIF, and frame_count.cpp builds with
# find_package (CMakeLists.txt here) and with pkg-config, and reads SAMPLE.
# Run by CTest (tests/CMakeLists.txt passes the variables below); copies the
# built files only, so it builds nothing of the library again.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
set(expected "gifsmith ${VERSION}: 4 frames\n")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")

# Runs a command; stops with its output when it fails, else leaves its
# standard output in `output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect what actual wanted)
  if(NOT actual STREQUAL wanted)
    message(FATAL_ERROR "${what}: got '${actual}', expected '${wanted}'")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})
run(${prefix}/${BINDIR}/gifsmith --version)
expect("gifsmith --version" "${output}" "gifsmith ${VERSION}\n")
set(completion ${prefix}/${DATAROOTDIR}/bash-completion/completions/gifsmith)
foreach(file ${prefix}/${MANDIR}/man1/gifsmith.1 ${completion})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
find_program(BASH bash)
if(BASH)
  run(${BASH} -c "source '${completion}' && complete -p gifsmith")
  expect("the bash completion" "${output}" "complete -F _gifsmith gifsmith\n")
endif()
# The demonstration program, when it was built, lies beside its data file.
if(DEMO_DIR)
  foreach(file gifsmith-demo LOGO.GIF)
    if(NOT EXISTS ${prefix}/${DEMO_DIR}/${file})
      message(FATAL_ERROR "${file} is not installed in ${prefix}/${DEMO_DIR}")
    endif()
  endforeach()
endif()

# Shared libraries are found through the environment, as for any user of a
# private prefix.
set(run_env ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR})

run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK_DIR}/cmake -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
    -DGIFSMITH_VERSION=${VERSION} -DEXPECTED_INCLUDE_DIR=${prefix}/${INCLUDEDIR})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run(${run_env} ${WORK_DIR}/cmake/frame_count ${SAMPLE})
expect("frame_count built with find_package" "${output}" "${expected}")

if(NOT PKG_CONFIG)
  message("pkg-config is not installed: frame_count is not built with it")
  return()
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags gifsmith)
string(STRIP "${output}" cflags)
expect("pkg-config --cflags gifsmith" "${cflags}" "-I${prefix}/${INCLUDEDIR}")
run(${PKG_CONFIG} --cflags --libs gifsmith)
separate_arguments(pc_flags UNIX_COMMAND "${output}")
# Beside the program, one file includes every installed header: each must
# find what it includes in the prefix.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/${INCLUDEDIR} ${prefix}/${INCLUDEDIR}/gifsmith/*.h)
set(every_header "")
foreach(header ${installed_headers})
  string(APPEND every_header "#include <${header}>\n")
endforeach()
file(WRITE ${WORK_DIR}/every_header.cpp "${every_header}")
run(${CXX} -std=c++20 ${cxx_flags} ${CMAKE_CURRENT_LIST_DIR}/frame_count.cpp ${WORK_DIR}/every_header.cpp
    -o ${WORK_DIR}/frame_count_pc ${pc_flags})
run(${run_env} ${WORK_DIR}/frame_count_pc ${SAMPLE})
expect("frame_count built with pkg-config" "${output}" "${expected}")
