# The build's check that each stage includes only the stages below it, tried
# on folders made here: it passes a tree that keeps the order and names each
# file that breaks it.
#   cmake -DCHECKER=<check_layers.cmake> -DWORK=<a folder of its own> -P stages_test.cmake

function(write_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/core/text.h" "#pragma once\n#include <string>\n")
  file(WRITE "${root}/parsers/row.h" "#include \"core/text.h\"\n")
  file(WRITE "${root}/report/run_report.cpp" "#include \"report/run_report.h\"\n#include \"parsers/row.h\"\n")
  file(WRITE "${root}/report/run_report.h" "#include \"formats/table.h\"\n")
  file(WRITE "${root}/outputs/writer.cpp" "#include \"report/run_report.h\"\n#include \"local.h\"\n")
  file(WRITE "${root}/app/window.cpp" "#include \"run/run.h\"\n#include \"app/part.h\"\n")
endfunction()

# Each argument after the first two is a text the check must print.
function(check root expect_success)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECKER}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_success AND NOT status EQUAL 0)
    message(FATAL_ERROR "a tree in order was refused:\n${out}")
  elseif(NOT expect_success AND status EQUAL 0)
    message(FATAL_ERROR "a tree out of order passed")
  endif()
  foreach(text IN LISTS ARGN)
    string(FIND "${out}" "${text}" found)
    if(found LESS 0)
      message(FATAL_ERROR "the check does not say \"${text}\":\n${out}")
    endif()
  endforeach()
endfunction()

write_tree("${WORK}/in_order")
check("${WORK}/in_order" TRUE)

write_tree("${WORK}/upwards")
file(APPEND "${WORK}/upwards/report/run_report.h" "#include \"outputs/writer.h\"\n")
file(APPEND "${WORK}/upwards/parsers/row.h" "#  include \"../run/run.h\"\n")
file(WRITE "${WORK}/upwards/cli/main.cpp" "#include \"app/window.h\"\n")
file(APPEND "${WORK}/upwards/core/text.h" "#include \"sources/csv_reader.h\"\n")
file(WRITE "${WORK}/upwards/extras/tool.cpp" "\n")
check("${WORK}/upwards" FALSE
      "src/report/run_report.h includes \"outputs/writer.h\"; report may include only core, sources, parsers, formats, transfers, report"
      "src/parsers/row.h includes \"../run/run.h\""
      "src/cli/main.cpp includes \"app/window.h\""
      "src/core/text.h includes \"sources/csv_reader.h\"; core may include only core"
      "src/extras/tool.cpp: src/extras is no stage")
