# Checks that each folder of the sources includes only its own headers and
# those of the folders below it, so that the stages stay in one direction:
#
#   core <- sources <- parsers <- formats <- transfers <- report <- outputs <- run <- app, cli, page_reader, picture_reader
#
# The programs on top may include every stage, but not one another.
# Run by the build before any library is compiled:
#   cmake -DSOURCE_DIR=<the src folder> [-DSTAMP=<file to touch>] -P check_layers.cmake
# Fails naming each file and the header it may not include.

set(stages core sources parsers formats transfers report outputs run)
set(programs app cli page_reader picture_reader)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE_DIR=<the src folder>")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(problems "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  list(FIND stages "${folder}" stage)
  list(FIND programs "${folder}" program)
  if(stage GREATER_EQUAL 0)
    list(SUBLIST stages 0 ${stage} allowed)
    list(APPEND allowed "${folder}")
  elseif(program GREATER_EQUAL 0)
    set(allowed ${stages} "${folder}")
  else()
    string(APPEND problems "\n  src/${source}: src/${folder} is no stage; add it to cmake/check_layers.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # beside the file itself
    endif()
    string(REGEX MATCH "^[^/]+" included "${header}")
    list(FIND allowed "${included}" found)
    if(found LESS 0)
      list(JOIN allowed ", " allowed_text)
      string(APPEND problems "\n  src/${source} includes \"${header}\"; ${folder} may include only ${allowed_text}")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "A stage includes a header of a stage above it or beside it:${problems}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
