# SPDX-License-Identifier: MIT
# Run by CPack on its staging tree before the package is made: strips the programs as dh_strip
# does, the .comment and .note sections included.
file(GLOB_RECURSE kalvex_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS kalvex_programs)
  execute_process(
    COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
if(NOT kalvex_programs)
  message(FATAL_ERROR "no programs found to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
