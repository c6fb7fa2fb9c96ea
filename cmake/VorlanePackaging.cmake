# The program as the desktop meets it once installed (a desktop entry, icons, AppStream metadata,
# the project folders' type), its Debian documents, and the Debian package that CPack builds from
# the install tree: cmake --install <build> --prefix <any folder>, or cpack -G DEB in the build folder.
include(GNUInstallDirs)

set(VORLANE_APP_ID org.vorlane.Vorlane)
set(VORLANE_HOMEPAGE "https://vorlane.org/" CACHE STRING "The project's web site (ends in /): AppStream's homepage; its screenshots/ holds resources/desktop/screenshots")
set(VORLANE_MAINTAINER "The Vorlane developers <developers@vorlane.org>" CACHE STRING "The Debian package's maintainer")
set(vorlane_desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
set(vorlane_debian ${PROJECT_SOURCE_DIR}/packaging/debian)

# The release of the Debian changelog's first entry is the project's version: a new version needs its
# entry first. Its date is the release date in the AppStream metadata.
file(STRINGS ${vorlane_debian}/changelog vorlane_changelog_head LIMIT_COUNT 1)
if(NOT vorlane_changelog_head MATCHES "^vorlane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: its first entry is not of version ${PROJECT_VERSION}: ${vorlane_changelog_head}")
endif()
file(STRINGS ${vorlane_debian}/changelog vorlane_changelog_trailers REGEX "^ -- ")
list(GET vorlane_changelog_trailers 0 vorlane_changelog_trailer)
if(NOT vorlane_changelog_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/debian/changelog: no date in ${vorlane_changelog_trailer}")
endif()
set(vorlane_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND vorlane_months ${CMAKE_MATCH_2} vorlane_month)
math(EXPR vorlane_month "${vorlane_month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${CMAKE_MATCH_1}" vorlane_day_digits)
set(vorlane_day ${CMAKE_MATCH_1})
if(vorlane_day_digits EQUAL 1)
    set(vorlane_day 0${vorlane_day})
endif()
if(vorlane_month LESS 10)
    set(vorlane_month 0${vorlane_month})
endif()
set(VORLANE_METAINFO_RELEASE_DATE ${CMAKE_MATCH_3}-${vorlane_month}-${vorlane_day})
configure_file(${vorlane_desktop}/${VORLANE_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/${VORLANE_APP_ID}.metainfo.xml @ONLY)

install(FILES ${vorlane_desktop}/${VORLANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${VORLANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${vorlane_desktop}/${VORLANE_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME ${VORLANE_APP_ID}.xml)
install(FILES ${vorlane_desktop}/icons/${VORLANE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${vorlane_desktop}/icons/${size}/${VORLANE_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian's documents (the copyright, the changelog) and the manual page, these two compressed
# without a time stamp.
function(vorlane_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(gzipped ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${gzipped} COMMAND gzip -9nc ${source} > ${gzipped} DEPENDS ${source} VERBATIM)
    install(FILES ${gzipped} DESTINATION ${destination})
    set_property(GLOBAL APPEND PROPERTY vorlane_gzipped_files ${gzipped})
endfunction()
vorlane_gzipped(${vorlane_debian}/changelog ${CMAKE_INSTALL_DATADIR}/doc/vorlane)
vorlane_gzipped(${vorlane_debian}/vorlane.1 ${CMAKE_INSTALL_MANDIR}/man1)
get_property(vorlane_gzipped_files GLOBAL PROPERTY vorlane_gzipped_files)
add_custom_target(vorlane_gzipped_documents ALL DEPENDS ${vorlane_gzipped_files})
install(FILES ${vorlane_debian}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlane)

# The Debian package: vorlane_<version>_<architecture>.deb. Its libraries come from dpkg-shlibdeps;
# what the program reads or runs without linking it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR "The Vorlane developers")
set(CPACK_PACKAGE_CONTACT "${VORLANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen recorder that makes demonstration videos")
set(CPACK_PACKAGE_DESCRIPTION "Tessary records the screen, the microphone, the system audio, the camera
and what the user did, and turns each take into a finished demonstration
video: automatic zooms, a smoothed cursor, keystroke overlays, captions made
on the user's computer and a styled frame, edited on a timeline and exported
as H.264, HEVC, ProRes or GIF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORLANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The speech model of the captions, the interface font (and the fallback for what it lacks), the
# Qt dialogs' own texts in the program's languages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pocketsphinx-en-us, fonts-inter, fonts-dejavu-core, qt6-translations-l10n")
# Chinese, Japanese and Korean labels; opening folders and links; the accessibility bus the
# recording's click targets are read from; a sound server for system audio and the microphone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, xdg-utils, at-spi2-core, pulseaudio | pipewire-pulse")
include(CPack)
