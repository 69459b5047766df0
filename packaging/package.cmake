# `make package`: a Debian package of what packaging/install.cmake installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORA")
set(CPACK_PACKAGE_CONTACT "VORA License Manager developers <licenses@vora.example>")
# Each package's description begins with its own summary line (so no
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before every package's); lines of
# at most 79 characters, as lintian wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "administration program for VORA network license servers\n"
    "The VORA License Manager shows what VORA license servers serve and who uses\n"
    "them, ends jobs that hold a license, installs, starts and stops the license\n"
    "service (systemd) and reads its log, puts a new license file in place and\n"
    "prepares license requests. It comes with voralic, the same reports on the\n"
    "command line, the stand-in license server RAVODU.EXE and the installer\n"
    "packing tool vora-pack.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
# The library dependencies come from dpkg-shlibdeps (dpkg-dev); the programs the manager
# starts are recommended: xdg-open for documents and folders, systemd for the service, pkexec
# for an administrator who is not root.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, systemd, pkexec")
set(CPACK_STRIP_FILES ON)
# The maintainer scripts make the service's user and state folder, take the service away on
# removal and its state on purge; adduser makes the user. OpenSSL's libcrypto is opened when a
# digest is first needed, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libssl3")
set(vora_debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${vora_debian_dir}/postinst ${vora_debian_dir}/prerm ${vora_debian_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# With the web console, a second package from the same build: cockpit-vora-license, the page
# alone (architecture-independent), on top of Cockpit's bridge and the program's package of the
# same version, whose voralic it runs.
if(TARGET vora-web)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified web)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${VORA_PACKAGE_NAME})
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA ${CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA})
  unset(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)
  set(CPACK_DEBIAN_WEB_PACKAGE_NAME ${VORA_WEB_PACKAGE_NAME})
  set(CPACK_DEBIAN_WEB_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_WEB_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_WEB_PACKAGE_DEPENDS
      "cockpit-bridge, ${VORA_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_WEB_DESCRIPTION
      "web console of the VORA License Manager, a page in Cockpit\n"
      "The VORA License Manager's page in Cockpit, the web console for Linux\n"
      "servers: the license servers and their products, the license service and the\n"
      "administrators' audit records, from a browser, through the program's voralic.")
  string(JOIN "" CPACK_COMPONENT_WEB_DESCRIPTION ${CPACK_COMPONENT_WEB_DESCRIPTION})
endif()
include(CPack)
