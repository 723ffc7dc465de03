# Builds page/ with Vite into the build tree. The result (VP_PAGE_DIST_DIR) is embedded by src/main.
set(VP_PAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/page)

# The project version is the one source of the program's version. The page keeps copies of it, so that
# its tests and the browser preview work without CMake; configuring fails when one of them differs.
function(vp_check_page_version file found)
  if(NOT found STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The version in page/${file} is \"${found}\", but the project's version is "
      "\"${PROJECT_VERSION}\" (project() in CMakeLists.txt). Set page/${file} to ${PROJECT_VERSION}.")
  endif()
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${VP_PAGE_SOURCE_DIR}/model/constants.ts ${VP_PAGE_SOURCE_DIR}/package.json)
file(READ ${VP_PAGE_SOURCE_DIR}/model/constants.ts vp_text)
string(REGEX MATCH "APP_VERSION[^=\n]*= *\"[^\"]*\"" vp_found "${vp_text}")
string(REGEX REPLACE "^.*\"(.*)\"$" "\\1" vp_found "${vp_found}")
vp_check_page_version(model/constants.ts "${vp_found}")
file(READ ${VP_PAGE_SOURCE_DIR}/package.json vp_text)
string(JSON vp_found ERROR_VARIABLE vp_error GET "${vp_text}" version)
vp_check_page_version(package.json "${vp_found}")

if(VP_BUILD_PAGE AND VP_PAGE_DIST STREQUAL "")
  # The page's tools (tsc, Vite) come with its packages, which scripts/setup.sh installs.
  if(NOT IS_DIRECTORY ${VP_PAGE_SOURCE_DIR}/node_modules)
    set(vp_missing "the page's packages (page/node_modules)")
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/.cache/node/bin/npm)
      string(APPEND vp_missing " and the pinned Node.js (.cache/node)")
    endif()
    message(FATAL_ERROR "The page cannot be built: ${vp_missing} are not installed. Run ./scripts/setup.sh, "
      "which installs them and the Debian packages the build needs, then configure again.")
  endif()
  # The pinned Node.js and npm that scripts/setup.sh puts in .cache/node (scripts/node.sh); without them,
  # the npm on PATH, when its Node is new enough for the page's tools.
  set(VP_NPM ${CMAKE_SOURCE_DIR}/.cache/node/bin/npm)
  if(NOT EXISTS ${VP_NPM})
    find_program(VP_PATH_NPM npm)
    find_program(VP_PATH_NODE node)
    if(NOT VP_PATH_NPM OR NOT VP_PATH_NODE)
      message(FATAL_ERROR "No Node.js to build the page with: run ./scripts/setup.sh, which puts the pinned "
        "one in .cache/node.")
    endif()
    execute_process(COMMAND ${VP_PATH_NODE} -p "process.versions.node" OUTPUT_VARIABLE vp_node_version
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(vp_node_version VERSION_LESS 20.19)
      message(FATAL_ERROR "${VP_PATH_NODE} is Node.js ${vp_node_version}, too old for the page's tools (20.19 "
        "or newer): run ./scripts/setup.sh, which puts the pinned one in .cache/node.")
    endif()
    set(VP_NPM ${VP_PATH_NPM})
  endif()
  set(VP_PAGE_DIST_DIR ${CMAKE_BINARY_DIR}/page-dist)
  set(VP_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)
  file(GLOB_RECURSE VP_PAGE_SOURCES CONFIGURE_DEPENDS
    ${VP_PAGE_SOURCE_DIR}/*.ts ${VP_PAGE_SOURCE_DIR}/*.tsx ${VP_PAGE_SOURCE_DIR}/*.css
    ${VP_PAGE_SOURCE_DIR}/*.html ${VP_PAGE_SOURCE_DIR}/*.md ${VP_PAGE_SOURCE_DIR}/*.json
    ${CMAKE_SOURCE_DIR}/assets/*)
  list(FILTER VP_PAGE_SOURCES EXCLUDE REGEX "/node_modules/|/dist/|\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT ${VP_PAGE_STAMP}
    COMMAND ${VP_NPM} run --silent build -- --outDir ${VP_PAGE_DIST_DIR} --emptyOutDir --logLevel warn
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
