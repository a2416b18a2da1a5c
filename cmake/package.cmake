# What `cmake --install` puts in the prefix: the two libraries, the tool, the
# public headers under include/gifsmith/, the CMake package (find_package
# gifsmith, target gifsmith::gifsmith) and the pkg-config file gifsmith.pc.
include(CMakePackageConfigHelpers)

# Public are the headers of the library and the host layer but those in an
# internal/ folder, which only the sources use (the sub-block streams behind
# the document, the byte-order helpers of file records, the drawing layer's
# records, ...), and those of the window system over the toolkit, a library
# of the demonstration program's. Staging fails when a public header
# includes one that is not public.
file(GLOB_RECURSE GIFSMITH_PUBLIC_HEADERS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/gif/*.h ${PROJECT_SOURCE_DIR}/platform/*.h)
list(FILTER GIFSMITH_PUBLIC_HEADERS EXCLUDE REGEX "(^|/)internal/|^platform/fltk/")
list(APPEND GIFSMITH_PUBLIC_HEADERS gif/version.h)
list(SORT GIFSMITH_PUBLIC_HEADERS)

# In the tree the headers include each other as "gif/format/types.h", found
# through the source root; installed they sit below include/gifsmith/, so
# staging rewrites those includes to <gifsmith/gif/format/types.h>, which
# resolve through <prefix>/include alone.
set(staged_include_dir ${PROJECT_BINARY_DIR}/staged-include)
set(header_manifest ${PROJECT_BINARY_DIR}/public-headers.txt)
list(JOIN GIFSMITH_PUBLIC_HEADERS "\n" manifest_text)
file(CONFIGURE OUTPUT ${header_manifest} CONTENT "${manifest_text}\n" @ONLY)
set(header_sources ${PROJECT_BINARY_DIR}/generated/gif/version.h)
set(staged_headers)
foreach(header ${GIFSMITH_PUBLIC_HEADERS})
  if(NOT header STREQUAL "gif/version.h")
    list(APPEND header_sources ${PROJECT_SOURCE_DIR}/${header})
  endif()
  list(APPEND staged_headers ${staged_include_dir}/gifsmith/${header})
endforeach()
add_custom_command(
  OUTPUT ${staged_headers}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DGENERATED_DIR=${PROJECT_BINARY_DIR}/generated
          -DMANIFEST=${header_manifest} -DOUTPUT_DIR=${staged_include_dir} -P ${CMAKE_CURRENT_LIST_DIR}/stage_headers.cmake
  DEPENDS ${header_sources} ${header_manifest} ${CMAKE_CURRENT_LIST_DIR}/stage_headers.cmake
  COMMENT "Staging the public headers for installation"
  VERBATIM)
add_custom_target(gifsmith_public_headers ALL DEPENDS ${staged_headers})
install(DIRECTORY ${staged_include_dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(TARGETS gifsmith gifsmith_platform EXPORT gifsmithTargets)
install(TARGETS gifsmith_tool)

set(GIFSMITH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/gifsmith)
install(EXPORT gifsmithTargets NAMESPACE gifsmith:: DESTINATION ${GIFSMITH_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/gifsmithConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/gifsmithConfig.cmake INSTALL_DESTINATION ${GIFSMITH_CMAKE_DIR})
# Before 1.0 a new minor version may break what the previous one offered.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gifsmithConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/gifsmithConfig.cmake ${PROJECT_BINARY_DIR}/gifsmithConfigVersion.cmake
        DESTINATION ${GIFSMITH_CMAKE_DIR})

# gifsmith.pc names the prefix the files really go to, which `cmake --install
# --prefix` may change after configuration, so it is written at install time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pc_libdir "${CMAKE_INSTALL_LIBDIR}")
else()
  set(pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
install(CODE "
  set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(PC_LIBDIR [[${pc_libdir}]])
  set(PC_INCLUDEDIR [[${pc_includedir}]])
  set(PROJECT_VERSION ${PROJECT_VERSION})
  configure_file([[${CMAKE_CURRENT_LIST_DIR}/gifsmith.pc.in]] [[${PROJECT_BINARY_DIR}/pkgconfig/gifsmith.pc]] @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/gifsmith.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
