# Builds page/ with Vite into the build tree. The result (VP_PAGE_DIST_DIR) is embedded by src/main.
set(VP_PAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/page)

if(VP_BUILD_PAGE AND VP_PAGE_DIST STREQUAL "")
  find_program(NPM_EXECUTABLE npm REQUIRED)
  set(VP_PAGE_DIST_DIR ${CMAKE_BINARY_DIR}/page-dist)
  set(VP_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)
  file(GLOB_RECURSE VP_PAGE_SOURCES CONFIGURE_DEPENDS
    ${VP_PAGE_SOURCE_DIR}/*.ts ${VP_PAGE_SOURCE_DIR}/*.tsx ${VP_PAGE_SOURCE_DIR}/*.css
    ${VP_PAGE_SOURCE_DIR}/*.html ${VP_PAGE_SOURCE_DIR}/*.md ${VP_PAGE_SOURCE_DIR}/*.json
    ${CMAKE_SOURCE_DIR}/assets/*)
  list(FILTER VP_PAGE_SOURCES EXCLUDE REGEX "/node_modules/|/dist/|\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT ${VP_PAGE_STAMP}
    COMMAND ${NPM_EXECUTABLE} run --silent build -- --outDir ${VP_PAGE_DIST_DIR} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${VP_PAGE_STAMP}
    WORKING_DIRECTORY ${VP_PAGE_SOURCE_DIR}
    DEPENDS ${VP_PAGE_SOURCES}
    COMMENT "Building the page"
    VERBATIM)
else()
  if(VP_PAGE_DIST STREQUAL "")
    message(FATAL_ERROR "VP_BUILD_PAGE=OFF needs VP_PAGE_DIST")
  endif()
  set(VP_PAGE_DIST_DIR ${VP_PAGE_DIST})
  set(VP_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)
  file(GLOB_RECURSE VP_PAGE_SOURCES CONFIGURE_DEPENDS ${VP_PAGE_DIST}/*)
  add_custom_command(OUTPUT ${VP_PAGE_STAMP}
    COMMAND ${CMAKE_COMMAND} -E touch ${VP_PAGE_STAMP}
    DEPENDS ${VP_PAGE_SOURCES} VERBATIM)
endif()
add_custom_target(vp_page_dist DEPENDS ${VP_PAGE_STAMP})
