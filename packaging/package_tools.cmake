# Read by cpack before it packs. Without these tools CPack would build the package all the same,
# with its library dependencies silently missing.
foreach(tool file dpkg-shlibdeps)
  find_program(vora_tool_${tool} ${tool})
  if(NOT vora_tool_${tool})
    message(FATAL_ERROR "The Debian package needs '${tool}' (scripts/install-deps packaging)")
  endif()
endforeach()
