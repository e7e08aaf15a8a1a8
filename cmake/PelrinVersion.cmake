# The one version of pelrin (project() in the top CMakeLists.txt) and the names the desktop knows it by,
# handed to the programs as pelrin/version.h (target pelrin::version) and to the packaging files.

# The release this version is; the package changelog and the AppStream release carry it.
set(PELRIN_RELEASE_DATE "2026-12-12" CACHE STRING "Date of release ${PROJECT_VERSION} (YYYY-MM-DD)")
# The application's reverse-DNS identifier: the .desktop and .metainfo.xml file names, and what the
# window tells the desktop it is. Change it together with the homepage when the project has an address.
set(PELRIN_APP_ID "example.pelrin.pelrin" CACHE STRING "Reverse-DNS application identifier")
set(PELRIN_HOMEPAGE "https://pelrin.example/" CACHE STRING "Project homepage, with a trailing slash")
# Where the committed screenshot docs/screenshot.png can be fetched from.
set(PELRIN_SCREENSHOT_URL "${PELRIN_HOMEPAGE}docs/screenshot.png" CACHE STRING "Public address of docs/screenshot.png")
set(PELRIN_MAINTAINER "pelrin developers <maintainers@pelrin.example>" CACHE STRING "Package maintainer")

if(NOT PELRIN_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "PELRIN_RELEASE_DATE must be YYYY-MM-DD, not '${PELRIN_RELEASE_DATE}'")
endif()
# The release date as the Debian changelog writes it: "Sat, 12 Dec 2026 00:00:00 +0000".
block(SCOPE_FOR VARIABLES PROPAGATE PELRIN_RELEASE_DATE_RFC2822)
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # Sakamoto's day of the week, 0 = Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${index} month_name)
  set(PELRIN_RELEASE_DATE_RFC2822 "${day_name}, ${CMAKE_MATCH_3} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000")
endblock()

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/pelrin/version.h @ONLY)
add_library(pelrin_version INTERFACE)
add_library(pelrin::version ALIAS pelrin_version)
target_include_directories(pelrin_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
