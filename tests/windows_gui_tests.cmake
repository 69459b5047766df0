# The in-process GUI tests of the toolkit and the form builder, as Windows programs;
# scripts/test-windows-gui runs them under Wine on a virtual display.
add_subdirectory(gui_harness)
add_subdirectory(qzapi_wx)
add_subdirectory(builder)
