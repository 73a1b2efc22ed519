# Makes a gzipped manual page from its template, putting the program's own --help text where
# the template says @HELP@, so that the page lists the options the program really has.
#
# cmake -DTEMPLATE=page.in -DOUTPUT=page.6.gz [-DPROGRAM=path] -P MakeManPage.cmake
set(HELP "")
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE HELP RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
  endif()
  # As roff text: backslashes escaped, and no line taken for a request.
  string(REPLACE "\\" "\\e" HELP "${HELP}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" HELP "${HELP}")
endif()
string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
configure_file(${TEMPLATE} ${page} @ONLY)
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${page} FORMAT raw COMPRESSION GZip)
