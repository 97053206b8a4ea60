# The HTML Help file "Veltrac Orvane K240ENU.chm", compiled from the pages
# beside this file with chmcmd (Debian package fp-utils) into bin/LOCALE,
# where the source looks for its help. Without chmcmd no help file is built.
find_program(K240_CHMCMD chmcmd)
if(NOT K240_CHMCMD)
  message(STATUS "chmcmd not found: the help file is not built")
  return()
endif()
set(k240_help_source ${CMAKE_CURRENT_LIST_DIR})
set(k240_help_work ${CMAKE_CURRENT_BINARY_DIR}/help)
set(k240_help_file "${CMAKE_BINARY_DIR}/bin/LOCALE/Veltrac Orvane K240ENU.chm")
file(GLOB k240_help_pages CONFIGURE_DEPENDS ${k240_help_source}/*.htm ${k240_help_source}/*.hhc
  ${k240_help_source}/*.hhp ${k240_help_source}/*.h)
add_custom_command(OUTPUT ${k240_help_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${k240_help_work}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${k240_help_source} ${k240_help_work}
  COMMAND ${CMAKE_COMMAND} -E chdir ${k240_help_work} ${K240_CHMCMD} --no-html-scan --verbosity 0 help.hhp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/LOCALE
  COMMAND ${CMAKE_COMMAND} -E copy "${k240_help_work}/Veltrac Orvane K240ENU.chm" ${k240_help_file}
  DEPENDS ${k240_help_pages}
  VERBATIM)
add_custom_target(k240help ALL DEPENDS ${k240_help_file})
