# Writes a manual page from its source with the version and date filled in, plain and compressed
# the way Debian wants it (gzip -9, no name or time stamp in the header).
# cmake -DSOURCE=<page.1.in> -DOUTPUT=<page.1> -DPROJECT_VERSION=<v> -DPELRIN_RELEASE_DATE=<date> -P ManPage.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE}" page)
string(CONFIGURE "${page}" page @ONLY)
file(WRITE "${OUTPUT}" "${page}")
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}.gz")
  message(FATAL_ERROR "cannot compress ${OUTPUT}")
endif()
