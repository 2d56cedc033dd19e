# Fails the configure step when the engine library is linked against any Qt module,
# and the build when one of its sources includes a Qt header.
function(tavernix_check_no_qt target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(l IN LISTS libs)
    if(l MATCHES "^Qt")
      message(FATAL_ERROR "${target} must not link Qt (found ${l})")
    endif()
  endforeach()
  add_custom_target(${target}_no_qt ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/ScanNoQt.cmake
    COMMENT "Checking that ${target} includes no Qt header")
endfunction()

# Fails the build when a source includes a folder above its own (cmake/ScanLayers.cmake).
function(tavernix_check_layers)
  add_custom_target(tavernix_layers ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/ScanLayers.cmake
    COMMENT "Checking the includes against the order of the layers")
endfunction()
