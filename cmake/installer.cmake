# The installer: the program with its payload appended. It needs the program and the license
# server, so it appears once both targets exist. The payload carries programs only: extracting
# it over an installation must never touch the installation's license, so the demo license
# travels under a name nothing reads as one. The programs keep their file names (.exe on Windows).
if(TARGET vora-license-info AND TARGET ravodu)
  set(x ${CMAKE_EXECUTABLE_SUFFIX})
  set(vora_sample_license ${CMAKE_SOURCE_DIR}/ravodu/demo/server_data)
  if(NOT EXISTS ${vora_sample_license})
    set(vora_sample_license ${CMAKE_SOURCE_DIR}/archive/sample/server_data)
  endif()
  set(vora_setup_members
    file vora-license-info${x} 0755 $<TARGET_FILE:vora-license-info>
    file RAVODU.EXE 0755 $<TARGET_FILE:ravodu>)
  set(vora_setup_depends vora-license-info ravodu)
  if(TARGET voralic)
    list(APPEND vora_setup_members file voralic${x} 0755 $<TARGET_FILE:voralic>)
    list(APPEND vora_setup_depends voralic)
  endif()
  # A Windows site has no package to bring the exporter; the payload carries it there.
  if(WIN32 AND TARGET vora_license_exporter)
    list(APPEND vora_setup_members
      file vora_license_exporter${x} 0755 $<TARGET_FILE:vora_license_exporter>)
    list(APPEND vora_setup_depends vora_license_exporter)
  endif()
  list(APPEND vora_setup_members file server_data.sample 0644 ${vora_sample_license})
  vora_pack_archive(vora-license-setup
    OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/vora-license-setup${x}
    MEMBERS ${vora_setup_members}
    DEPENDS ${vora_setup_depends})
endif()
