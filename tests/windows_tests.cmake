# The test programs of the Windows build, run under Wine by scripts/test-windows.
set(t ${CMAKE_CURRENT_SOURCE_DIR})
vora_add_test(platform_win32_tests SOURCES ${t}/platform/platform_win32_tests.cpp LIBS vora_platform)

vora_add_test(client_pattern_tests SOURCES ${t}/client/pattern_tests.cpp LIBS vora_client)
vora_add_test(client_server_spec_tests SOURCES ${t}/client/server_spec_tests.cpp LIBS vora_client)
vora_add_test(client_version_probe_tests
  SOURCES ${t}/client/version_probe_tests.cpp LIBS vora_client)
vora_add_test(client_exchange_engine_tests
  SOURCES ${t}/client/exchange_engine_tests.cpp LIBS vora_client)
vora_add_test(client_reply_text_tests
  SOURCES ${t}/client/reply_text_tests.cpp LIBS vora_client)
vora_add_test(client_connection_tests
  SOURCES ${t}/client/connection_tests.cpp ${t}/client/open_server_tests.cpp
  LIBS vora_client)
vora_add_test(client_request_tests
  SOURCES ${t}/client/requests_tests.cpp ${t}/client/wire_bytes_tests.cpp
  LIBS vora_client)

vora_add_test(service_algorithms_tests
  SOURCES ${t}/service/service_algorithms_tests.cpp ${t}/service/sim_manager.cpp LIBS vora_service)

vora_add_test(ravodu_data_tests SOURCES ${t}/ravodu/server_data_tests.cpp LIBS vora_ravodu)
target_compile_definitions(ravodu_data_tests
  PRIVATE RAVODU_DEMO_DATA="${CMAKE_SOURCE_DIR}/ravodu/demo/server_data")
vora_add_test(ravodu_client_agreement_tests
  SOURCES ${t}/ravodu/client_agreement_tests.cpp ${t}/ravodu/streamed_reply_tests.cpp
  LIBS vora_ravodu)


# RAVODU.EXE beside the test program becomes a real service of Wine's manager.
vora_add_test(service_win32_tests
  SOURCES ${t}/service/service_win32_tests.cpp LIBS vora_service vora_client
  PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
target_compile_definitions(service_win32_tests
  PRIVATE RAVODU_DEMO_DATA="${CMAKE_SOURCE_DIR}/ravodu/demo/server_data")
add_dependencies(service_win32_tests ravodu)
vora_add_test(win32_service_path_tests
  SOURCES ${t}/service/win32_service_path_tests.cpp LIBS vora_service)

# Extraction through the Win32 API, and the packing tool. The cross build cannot run the packer
# while it builds, so the test packs its installer itself.
add_executable(archive_self_table ${t}/archive/archive_self_table.cpp)
target_link_libraries(archive_self_table PRIVATE vora_archive)
vora_add_test(archive_tests
  SOURCES ${t}/archive/archive_table_tests.cpp ${t}/archive/archive_extract_tests.cpp
          ${t}/archive/archive_safety_tests.cpp ${t}/archive/archive_pack_tests.cpp
          ${t}/archive/archive_verify_tests.cpp ${t}/archive/archive_test_util.cpp
  LIBS vora_archive)
add_dependencies(archive_tests vora-pack archive_self_table)
target_compile_definitions(archive_tests PRIVATE
  VORA_PACK_PATH="$<TARGET_FILE:vora-pack>"
  VORA_SELF_TABLE_PATH="$<TARGET_FILE:archive_self_table>"
  VORA_README_PATH="${CMAKE_SOURCE_DIR}/README.md")
