# The in-process GUI tests of the toolkit, the form builder and the manager's pages, as Windows
# programs; scripts/test-windows-gui runs them under Wine on a virtual display.
add_subdirectory(qzapi_wx)
add_subdirectory(builder)
add_subdirectory(app)
