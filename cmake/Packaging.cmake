# What `cmake --install` puts where, and the two Debian packages built from
# it: `headend` (headless programs, monitor, units, manual pages, sample
# data; no Qt) and `headend-gui` (window executables, desktop entries, icons).
# One name for the package and its shared folder: share/headend/sample.
set(HEADEND_PACKAGE_NAME headend)
set(HEADEND_GUI_PACKAGE_NAME headend-gui)
set(HEADEND_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${HEADEND_PACKAGE_NAME})
set(HEADEND_WINDOW_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${HEADEND_PACKAGE_NAME})
# Not CMAKE_INSTALL_LIBDIR: systemd looks in <prefix>/lib/systemd/system.
set(HEADEND_UNIT_DIR lib/systemd/system)
set(HEADEND_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(HEADEND_DEBIAN_REVISION 1)

install(TARGETS plakor tidewell stb-monitor headend-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT ${HEADEND_PACKAGE_NAME})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/sample/ DESTINATION ${HEADEND_SHARE_DIR}/sample
        COMPONENT ${HEADEND_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT ${HEADEND_PACKAGE_NAME})
set(installed_programs ${CMAKE_INSTALL_BINDIR}/plakor ${CMAKE_INSTALL_BINDIR}/tidewell
    ${CMAKE_INSTALL_BINDIR}/stb-monitor ${CMAKE_INSTALL_BINDIR}/headend-web)
# The web console's pages, as they are: no build step.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/static/ DESTINATION ${HEADEND_SHARE_DIR}/web
        COMPONENT ${HEADEND_PACKAGE_NAME})

# The windows, where the build has them, in their own executables.
set(window_targets)
foreach(program plakor tidewell)
  if(TARGET ${program}-window)
    list(APPEND window_targets ${program}-window)
  endif()
endforeach()
if(window_targets)
  install(TARGETS ${window_targets} RUNTIME DESTINATION ${HEADEND_WINDOW_DIR}
          COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
endif()

# Both packages carry the licence (machine-readable copyright) and the
# changelog in their documentation folder, as Debian asks of every package.
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc '${HEADEND_PACKAGING_DIR}/debian/changelog' > '${changelog_gz}'"
  DEPENDS ${HEADEND_PACKAGING_DIR}/debian/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})
set(package_components ${HEADEND_PACKAGE_NAME})
if(HEADEND_BUILD_UI)
  list(APPEND package_components ${HEADEND_GUI_PACKAGE_NAME})
endif()
foreach(component ${package_components})
  install(FILES ${HEADEND_PACKAGING_DIR}/debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component})
endforeach()

# One unit template for both headless services; the unit names the program
# by its installed path.
set(HEADEND_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(plakor_unit_description "Plakor ad stream sender")
set(plakor_edited_files "adv_config.ini and the pictures")
set(tidewell_unit_description "Tidewell channel list broadcaster")
set(tidewell_edited_files "config.txt")
if(HEADEND_BUILD_UI)
  install(FILES ${HEADEND_PACKAGING_DIR}/lintian/${HEADEND_GUI_PACKAGE_NAME}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
endif()
foreach(program plakor tidewell)
  if(HEADEND_BUILD_UI)
    # The entries start `plakor` / `tidewell` (package headend), which run
    # the window executable with the data folder they resolve.
    install(FILES ${HEADEND_PACKAGING_DIR}/desktop/${program}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
    install(FILES ${HEADEND_PACKAGING_DIR}/icons/48x48/${program}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
            COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
    install(FILES ${HEADEND_PACKAGING_DIR}/icons/scalable/${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
  endif()
  set(HEADEND_PROGRAM ${program})
  set(HEADEND_UNIT_DESCRIPTION ${${program}_unit_description})
  set(HEADEND_EDITED_FILES ${${program}_edited_files})
  configure_file(${HEADEND_PACKAGING_DIR}/systemd/headless.service.in
                 ${PROJECT_BINARY_DIR}/packaging/systemd/${program}-headless.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/systemd/${program}-headless.service
          DESTINATION ${HEADEND_UNIT_DIR} COMPONENT ${HEADEND_PACKAGE_NAME})
endforeach()
# The monitor's unit template, with the install folders in it like the senders'.
set(HEADEND_SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR})
configure_file(${HEADEND_PACKAGING_DIR}/systemd/stb-monitor@.service.in
               ${PROJECT_BINARY_DIR}/packaging/systemd/stb-monitor@.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/systemd/stb-monitor@.service DESTINATION ${HEADEND_UNIT_DIR}
        COMPONENT ${HEADEND_PACKAGE_NAME})
# The web console's unit; not enabled by the package: it starts once a password is set.
configure_file(${HEADEND_PACKAGING_DIR}/systemd/headend-web.service.in
               ${PROJECT_BINARY_DIR}/packaging/systemd/headend-web.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/systemd/headend-web.service DESTINATION ${HEADEND_UNIT_DIR}
        COMPONENT ${HEADEND_PACKAGE_NAME})
# Alerting rules for the probe's metrics.
install(FILES ${HEADEND_PACKAGING_DIR}/prometheus/stb-monitor.rules.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/headend/prometheus COMPONENT ${HEADEND_PACKAGE_NAME})

# Manual pages: scdoc sources, compressed as Debian ships them.
find_program(HEADEND_SCDOC scdoc)
if(HEADEND_SCDOC)
  set(man_pages)
  foreach(page plakor tidewell stb-monitor headend-web)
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
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${HEADEND_PACKAGE_NAME})
else()
  message(WARNING "scdoc not found: no manual pages are built (scripts/install-deps installs it)")
endif()

# Debian ships executables without the compiler's .comment notes (strip
# keeps them); runs after the install(TARGETS) rules above have stripped.
if(CMAKE_OBJCOPY)
  foreach(program ${installed_programs})
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT ${HEADEND_PACKAGE_NAME})
  endforeach()
  foreach(target ${window_targets})
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HEADEND_WINDOW_DIR}/${target}\"
                    COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT ${HEADEND_GUI_PACKAGE_NAME})
  endforeach()
endif()

# What the package check expects of this build (see tests/install/check-deb).
set(check_deb_expect "components=${package_components}\nwindows=${window_targets}\n")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/check-deb.conf CONTENT "${check_deb_expect}")

# The Debian packages. `make package` configures a build with prefix /usr
# and the hardening flags of dpkg-buildflags, so the programs know themselves
# installed where the packages put them.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_PACKAGE_NAME ${HEADEND_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HEADEND_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "Kestrion")
set(CPACK_PACKAGE_CONTACT "Kestrion head-end team <headend@kestrion.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis (at most 80 characters); CPack indents the rest.
set(CPACK_DEBIAN_HEADEND_PACKAGE_NAME ${HEADEND_PACKAGE_NAME})
set(CPACK_DEBIAN_HEADEND_DESCRIPTION
    "IPTV head-end: ad stream sender, channel list broadcaster, box monitor
plakor multicasts a catalogue of picture ads as MPEG-2 private sections in
TS packets; tidewell broadcasts the channel list with the local time;
stb-monitor shows and checks what a set-top box receives. The senders run
headless as systemd services, without any graphical library.
.
The windows that edit the catalogue and the channel list are in the
package headend-gui.")
set(CPACK_DEBIAN_HEADEND-GUI_PACKAGE_NAME ${HEADEND_GUI_PACKAGE_NAME})
set(CPACK_DEBIAN_HEADEND-GUI_DESCRIPTION
    "IPTV head-end: windows of the ad sender and the channel list broadcaster
The Qt windows of plakor and tidewell: they edit the ad catalogue and the
channel list, also while the headless service sends them, and send them
themselves where no service does. Desktop entries and icons included.")
# dpkg-shlibdeps adds the libraries the programs link, with versions; the
# lists name what the maintainer scripts and the windows need besides (the
# Qt platform plugins are loaded, not linked), and the C and C++ runtime
# where dpkg-shlibdeps is missing.
# libsystemd0 is opened at run time (sd_notify), so shlibdeps cannot see it.
set(headend_depends adduser libsystemd0)
set(headend_gui_depends "${HEADEND_PACKAGE_NAME} (= ${PROJECT_VERSION}-${HEADEND_DEBIAN_REVISION})")
find_program(HEADEND_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HEADEND_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  list(APPEND headend_depends libc6 libstdc++6)
  list(APPEND headend_gui_depends libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6)
endif()
list(APPEND headend_gui_depends qt6-qpa-plugins)
list(JOIN headend_depends ", " CPACK_DEBIAN_HEADEND_PACKAGE_DEPENDS)
list(JOIN headend_gui_depends ", " CPACK_DEBIAN_HEADEND-GUI_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_HEADEND-GUI_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_HEADEND_PACKAGE_CONTROL_EXTRA
    ${HEADEND_PACKAGING_DIR}/debian/postinst
    ${HEADEND_PACKAGING_DIR}/debian/prerm
    ${HEADEND_PACKAGING_DIR}/debian/postrm)
include(CPack)
