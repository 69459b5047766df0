# The installer: the program with its payload appended. It needs the program and the license
# server, so it appears once both targets exist.
if(TARGET vora-license-info AND TARGET ravodu)
  set(vora_sample_license ${CMAKE_SOURCE_DIR}/ravodu/demo/server_data)
  if(NOT EXISTS ${vora_sample_license})
    set(vora_sample_license ${CMAKE_SOURCE_DIR}/archive/sample/server_data)
  endif()
  vora_pack_archive(vora-license-setup
    OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/vora-license-setup
    MEMBERS
      file vora-license-info 0755 $<TARGET_FILE:vora-license-info>
      file RAVODU.EXE 0755 $<TARGET_FILE:ravodu>
      file server_data 0644 ${vora_sample_license}
      file README.md 0644 ${CMAKE_SOURCE_DIR}/README.md
    DEPENDS vora-license-info ravodu)
endif()
