# The System folder of the build tree: the committed data files, plus the template
# databases made from their text sources.
file(GLOB_RECURSE SYSTEM_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/System/*)
add_custom_target(system_folder ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/System ${CMAKE_BINARY_DIR}/System
  DEPENDS ${SYSTEM_FILES}
  COMMENT "Copying the System folder into the build tree")
add_dependencies(tavernix system_folder)
add_dependencies(tavernix-cli system_folder)
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/TemplateDatabases.cmake)
  include(${CMAKE_SOURCE_DIR}/cmake/TemplateDatabases.cmake)
endif()
