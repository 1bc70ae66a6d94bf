# Installation rules and the Debian package (cpack -G DEB).
#
#   bin/QEL, bin/qeltool
#   share/qel/                     default Config.ini and the sample machine type;
#                                  the program copies them into ~/.config/qel on first start
#   share/applications/, share/metainfo/, share/icons/hicolor/scalable/apps/
#   share/man/man1/QEL.1.gz, qeltool.1.gz   made from --help by help2man
include(GNUInstallDirs)

set(QEL_APP_ID com.kelmo.servanta)
set(QEL_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)

if(TARGET QEL)
  install(TARGETS QEL RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QEL_DESKTOP_DIR}/${QEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QEL_DESKTOP_DIR}/${QEL_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${QEL_DESKTOP_DIR}/${QEL_APP_ID}.metainfo.xml
                 ${CMAKE_BINARY_DIR}/desktop/${QEL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/${QEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(TARGETS qeltool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/program/Config.ini
              ${PROJECT_SOURCE_DIR}/resources/program/SAMPLE-TYPE.cfg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qel)
# Debian wants the copyright file and a compressed changelog in the doc folder.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qel)
set(QEL_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${QEL_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/resources/debian/changelog' > '${QEL_CHANGELOG}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog VERBATIM)
add_custom_target(qel_changelog ALL DEPENDS ${QEL_CHANGELOG})
install(FILES ${QEL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qel RENAME changelog.gz)

# Manual pages from the programs' own --help (QEL answers it without a display).
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(QEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(QEL_MAN_PAGES)
  set(QEL_MAN_qeltool_NAME "command-line companion of the KELMO printer service tool")
  set(QEL_MAN_QEL_NAME "KELMO Servanta, service tool for KELMO wide-format printers")
  file(MAKE_DIRECTORY ${QEL_MAN_DIR})
  foreach(program QEL qeltool)
    if(TARGET ${program})
      set(page ${QEL_MAN_DIR}/${program}.1.gz)
      set(include ${PROJECT_SOURCE_DIR}/resources/debian/${program}.h2m)
      add_custom_command(OUTPUT ${page}
        COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/make_man.sh $<TARGET_FILE:${program}>
                "${QEL_MAN_${program}_NAME}" ${PROJECT_VERSION} ${include} ${page}
        DEPENDS ${program} ${include} ${PROJECT_SOURCE_DIR}/cmake/make_man.sh VERBATIM)
      list(APPEND QEL_MAN_PAGES ${page})
    endif()
  endforeach()
  add_custom_target(qel_man ALL DEPENDS ${QEL_MAN_PAGES})
  install(FILES ${QEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (scripts/setup.sh installs it)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KELMO")
set(CPACK_PACKAGE_CONTACT "KELMO service tools <service-tools@kelmo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for KELMO wide-format printers")
set(CPACK_PACKAGE_DESCRIPTION
  "KELMO Servanta (QEL) is the desktop tool a service engineer runs beside
the printer. Over the local network, by TFTP, it installs engine and
sub-controller firmware, sets the printer's clock and receives and sends
the printer's parameter file. It carries a parameter editor and qeltool,
a command-line companion for scripted work.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kelmo.invalid/servanta")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Japanese design fonts map to IPA Gothic, the rest to DejaVu; the
# standard dialogs' Japanese texts come from Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Files the package installs belong to root, whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
