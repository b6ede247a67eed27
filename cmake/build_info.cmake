# Writes the version and the commit of the source tree into a header, run at every build; the
# header is rewritten only when its text changes, so an unchanged tree rebuilds nothing.
# In: SOURCE_DIR, OUTPUT, VERSION.
set(commit unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND head)
    set(commit ${head})
  endif()
endif()
set(text "#pragma once\n#define BS_VERSION \"${VERSION}\"\n#define BS_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
