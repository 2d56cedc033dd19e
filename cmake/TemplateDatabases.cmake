# The template databases of System/Data, made at build time from the schema dictionary and
# the text sources under data/System (seed SQL and income-tax scripts).
add_executable(tavernix-mkdb ${CMAKE_SOURCE_DIR}/src/app/mkdb_main.cpp)
target_link_libraries(tavernix-mkdb PRIVATE tavernix_core)

set(TAVERNIX_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/System/Data)
set(TAVERNIX_TEMPLATE_DBS
  ${TAVERNIX_TEMPLATE_DIR}/Std_DbFirmas.abs
  ${TAVERNIX_TEMPLATE_DIR}/Std_Firma999.abs
  ${TAVERNIX_TEMPLATE_DIR}/Std_Firma000.abs)
file(GLOB TAVERNIX_TEMPLATE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/System/Data/*.sql
  "${CMAKE_SOURCE_DIR}/data/System/SQL IRS/IRS_2023-V2.sql"
  "${CMAKE_SOURCE_DIR}/data/System/SQL IRS/*.sql")

add_custom_command(OUTPUT ${TAVERNIX_TEMPLATE_DBS}
  COMMAND tavernix-mkdb --source ${CMAKE_SOURCE_DIR}/data/System --out ${TAVERNIX_TEMPLATE_DIR}
  DEPENDS tavernix-mkdb ${TAVERNIX_TEMPLATE_SOURCES}
  COMMENT "Making the template databases"
  VERBATIM)
add_custom_target(template_databases ALL DEPENDS ${TAVERNIX_TEMPLATE_DBS})
# The System folder copy comes first; it adds files and never removes the templates.
add_dependencies(template_databases system_folder)
# Tests depend on tavernix-cli, so they find the templates too.
add_dependencies(tavernix template_databases)
add_dependencies(tavernix-cli template_databases)
