# What `cmake --install` puts where, and the Debian package built from it.
# One name for the package and its shared folder: share/headend/sample.
set(HEADEND_PACKAGE_NAME headend)
set(HEADEND_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${HEADEND_PACKAGE_NAME})
# Not CMAKE_INSTALL_LIBDIR: systemd looks in <prefix>/lib/systemd/system.
set(HEADEND_UNIT_DIR lib/systemd/system)
set(HEADEND_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS plakor tidewell stb-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/sample/ DESTINATION ${HEADEND_SHARE_DIR}/sample)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# One unit template for both headless services; the unit names the program
# by its installed path.
set(HEADEND_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(plakor_unit_description "Plakor ad stream sender")
set(plakor_edited_files "adv_config.ini and the pictures")
set(tidewell_unit_description "Tidewell channel list broadcaster")
set(tidewell_edited_files "config.txt")
foreach(program plakor tidewell)
  install(FILES ${HEADEND_PACKAGING_DIR}/desktop/${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${HEADEND_PACKAGING_DIR}/icons/48x48/${program}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
  install(FILES ${HEADEND_PACKAGING_DIR}/icons/scalable/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  set(HEADEND_PROGRAM ${program})
  set(HEADEND_UNIT_DESCRIPTION ${${program}_unit_description})
  set(HEADEND_EDITED_FILES ${${program}_edited_files})
  configure_file(${HEADEND_PACKAGING_DIR}/systemd/headless.service.in
                 ${PROJECT_BINARY_DIR}/packaging/systemd/${program}-headless.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/systemd/${program}-headless.service
          DESTINATION ${HEADEND_UNIT_DIR})
endforeach()

# Manual pages: scdoc sources, compressed as Debian ships them.
find_program(HEADEND_SCDOC scdoc)
if(HEADEND_SCDOC)
  set(man_pages)
  foreach(page plakor tidewell stb-monitor)
    set(source ${PROJECT_SOURCE_DIR}/man/${page}.1.scd)
    set(page_file ${PROJECT_BINARY_DIR}/man/${page}.1)
    add_custom_command(
      OUTPUT ${page_file} ${page_file}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND sh -c "'${HEADEND_SCDOC}' < '${source}' > '${page_file}' && gzip -9nc '${page_file}' > '${page_file}.gz'"
      DEPENDS ${source}
      COMMENT "Manual page ${page}(1)"
      VERBATIM)
    list(APPEND man_pages ${page_file}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: no manual pages are built (scripts/install-deps installs it)")
endif()

# The Debian package. `make package` configures a build with prefix /usr, so
# the programs know themselves installed where the package puts them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${HEADEND_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrion")
set(CPACK_PACKAGE_CONTACT "Kestrion head-end team <headend@kestrion.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "IPTV head-end: ad stream sender, channel list broadcaster and set-top box monitor")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "plakor multicasts a catalogue of picture ads as MPEG-2 private sections in
TS packets; tidewell broadcasts the channel list with the local time;
stb-monitor shows and checks what a set-top box receives. Both senders run
with a window or headless as systemd services.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps adds the libraries the programs link, with versions; the
# list names what the maintainer scripts and the windows need besides (the
# Qt platform plugins are loaded, not linked), and the C and C++ runtime
# where dpkg-shlibdeps is missing.
set(headend_depends adduser)
find_program(HEADEND_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HEADEND_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  list(APPEND headend_depends libc6 libstdc++6)
endif()
if(HEADEND_BUILD_UI)
  list(APPEND headend_depends libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
endif()
list(JOIN headend_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${HEADEND_PACKAGING_DIR}/debian/postinst
    ${HEADEND_PACKAGING_DIR}/debian/prerm
    ${HEADEND_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
