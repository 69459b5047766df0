# Where `cmake --install` puts things (FHS). The program, voralic, RAVODU.EXE and the
# privileged helper share a private directory, because the program and voralic run the
# RAVODU.EXE and the helper that lie beside their own executable; their own path comes from
# /proc/self/exe, which resolves the symbolic link on PATH to the file in that directory.
include(GNUInstallDirs)

set(VORA_PACKAGE_NAME vora-license-manager)
set(VORA_PRIVATE_DIR lib/${VORA_PACKAGE_NAME})
set(VORA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VORA_PACKAGE_NAME})
set(vora_pkg_dir ${CMAKE_SOURCE_DIR}/packaging)

# A program of the private directory and its link on PATH. The link is relative, so the tree
# works wherever DESTDIR puts it.
function(vora_install_linked_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${VORA_PRIVATE_DIR})
  cmake_path(RELATIVE_PATH VORA_PRIVATE_DIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
             OUTPUT_VARIABLE link_base)
  set(link ${CMAKE_BINARY_DIR}/packaging/bin/${target})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
  file(CREATE_LINK ${link_base}/${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

vora_install_linked_program(voralic)
install(TARGETS vora-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ravodu RUNTIME DESTINATION ${VORA_PRIVATE_DIR})

# The helper that writes the service's unit file for an administrator who is not root, and the
# polkit action pkexec runs it under; the action names the helper's installed path, known only
# when the prefix is (cpack installs under its own).
if(TARGET vora-service-helper)
  install(TARGETS vora-service-helper RUNTIME DESTINATION ${VORA_PRIVATE_DIR})
  set(vora_policy com.vora.license-manager.policy)
  install(CODE "
    set(VORA_HELPER_PATH \"\${CMAKE_INSTALL_PREFIX}/${VORA_PRIVATE_DIR}/vora-service-helper\")
    configure_file(\"${vora_pkg_dir}/polkit/${vora_policy}.in\"
                   \"${CMAKE_BINARY_DIR}/packaging/polkit/${vora_policy}\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/packaging/polkit/${vora_policy}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/polkit-1/actions\")
  ")
endif()

if(TARGET vora-license-info)
  vora_install_linked_program(vora-license-info)

  install(FILES ${vora_pkg_dir}/vora-license-info.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  set(vora_icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
  install(FILES ${vora_pkg_dir}/icons/vora-license-info.svg DESTINATION ${vora_icons}/scalable/apps)
  foreach(size 16 22 32 48 64 128 256)
    install(FILES ${vora_pkg_dir}/icons/vora-license-info-${size}.png
            DESTINATION ${vora_icons}/${size}x${size}/apps RENAME vora-license-info.png)
  endforeach()
endif()

# Man pages, their headers filled with the project's version and build date, compressed as
# Debian keeps them (-n: no time stamp, so builds are reproducible).
set(vora_man_pages voralic.1 RAVODU.EXE.1 vora-pack.1)
if(TARGET vora-license-info)
  list(APPEND vora_man_pages vora-license-info.1)
endif()
if(TARGET vora_license_exporter)
  list(APPEND vora_man_pages vora_license_exporter.1)
endif()
set(vora_man_outputs "")
foreach(page IN LISTS vora_man_pages)
  set(filled ${CMAKE_BINARY_DIR}/packaging/man/${page})
  set(out ${filled}.gz)
  configure_file(${vora_pkg_dir}/man/${page} ${filled} @ONLY)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${filled} ${out}
    DEPENDS ${filled}
    VERBATIM)
  list(APPEND vora_man_outputs ${out})
endforeach()
add_custom_target(vora-man-pages ALL DEPENDS ${vora_man_outputs})
install(FILES ${vora_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${vora_pkg_dir}/debian/copyright
        DESTINATION ${VORA_DOC_DIR})
# A native package's changelog, dated from SOURCE_DATE_EPOCH when set (reproducible builds).
string(TIMESTAMP vora_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(vora_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
set(PROJECT_PACKAGE_NAME ${VORA_PACKAGE_NAME})
configure_file(${vora_pkg_dir}/debian/changelog.in ${vora_changelog} @ONLY)
add_custom_command(OUTPUT ${vora_changelog}.gz
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${vora_changelog} ${vora_changelog}.gz
  DEPENDS ${vora_changelog}
  VERBATIM)
add_custom_target(vora-changelog ALL DEPENDS ${vora_changelog}.gz)
install(FILES ${vora_changelog}.gz DESTINATION ${VORA_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/ravodu/demo/server_data DESTINATION ${VORA_DOC_DIR}/examples)

# The Prometheus exporter, its service (started by the administrator, not on installation) and
# what an operator starts from: Prometheus's configuration, alerts with their tests, a dashboard.
if(TARGET vora_license_exporter)
  install(TARGETS vora_license_exporter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${vora_pkg_dir}/exporter/vora-license-exporter.service
          DESTINATION lib/systemd/system)
  install(FILES ${vora_pkg_dir}/exporter/prometheus.yml ${vora_pkg_dir}/exporter/vora-alerts.yml
                ${vora_pkg_dir}/exporter/vora-alerts-test.yml
                ${vora_pkg_dir}/exporter/grafana-dashboard.json
          DESTINATION ${VORA_DOC_DIR}/examples/exporter)
endif()

# The web console's Cockpit package, a Debian package of its own (cockpit-vora-license).
if(TARGET vora-web)
  set(VORA_WEB_PACKAGE_NAME cockpit-vora-license)
  set(vora_web_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VORA_WEB_PACKAGE_NAME})
  install(DIRECTORY ${VORA_WEB_DIST}/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/cockpit/vora-license
          COMPONENT web)
  set(vora_web_changelog ${CMAKE_BINARY_DIR}/packaging/web/changelog)
  set(PROJECT_PACKAGE_NAME ${VORA_WEB_PACKAGE_NAME})
  configure_file(${vora_pkg_dir}/debian/changelog.in ${vora_web_changelog} @ONLY)
  add_custom_command(OUTPUT ${vora_web_changelog}.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${vora_web_changelog} ${vora_web_changelog}.gz
    DEPENDS ${vora_web_changelog}
    VERBATIM)
  add_custom_target(vora-web-changelog ALL DEPENDS ${vora_web_changelog}.gz)
  install(FILES ${vora_web_changelog}.gz ${vora_pkg_dir}/debian/copyright
          DESTINATION ${vora_web_doc} COMPONENT web)
endif()
