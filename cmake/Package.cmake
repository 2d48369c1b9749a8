# The desktop package: what `cmake --install` puts where a desktop looks for it (menu entry, icons,
# AppStream metadata, the parameter files' type, manual pages, licence), and `cpack -G DEB`, which
# packs the same install into a Debian package whose dependencies dpkg-shlibdeps finds.
include(GNUInstallDirs)

set(GR_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(GR_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
# Directories a package creates are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

if(GR_BUILD_GUI)
    install(FILES ${GR_DESKTOP_DIR}/${GR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # Every size make_ui_pictures draws, which are the icon theme's: the sizes are written there only.
    file(GLOB GR_ICONS CONFIGURE_DEPENDS ${GR_DESKTOP_DIR}/icons/*x*.png)
    foreach(icon ${GR_ICONS})
        get_filename_component(size ${icon} NAME_WE)
        install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${GR_APP_ID}.png)
    endforeach()
    install(FILES ${GR_DESKTOP_DIR}/icons/scalable.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${GR_APP_ID}.svg)
    # The version comes from project(), like everywhere else.
    configure_file(${GR_DESKTOP_DIR}/${GR_APP_ID}.metainfo.xml.in ${GR_PACKAGE_DIR}/${GR_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${GR_PACKAGE_DIR}/${GR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${GR_DESKTOP_DIR}/graphitorium-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
            RENAME ${GR_APP_ID}.xml)
endif()

# Manual pages, compressed as Debian keeps them, and the shell completions: made at build time from
# graphitorium-cli's help pages (the program's page from its template, with the picture types from the
# codecs), so that --help, the manuals and the completions cannot say different things.
set(GR_MADE_MANUALS ${GR_PACKAGE_DIR}/graphitorium-cli.1 ${GR_PACKAGE_DIR}/graphitorium.1
                    ${GR_PACKAGE_DIR}/graphitorium-cli.bash ${GR_PACKAGE_DIR}/_graphitorium-cli
                    ${GR_PACKAGE_DIR}/graphitorium-cli.fish)
add_custom_command(OUTPUT ${GR_MADE_MANUALS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${GR_PACKAGE_DIR}
                   COMMAND make_manuals ${GR_PACKAGE_DIR} ${CMAKE_SOURCE_DIR}/docs/man/graphitorium.1.in
                   DEPENDS make_manuals ${CMAKE_SOURCE_DIR}/docs/man/graphitorium.1.in VERBATIM)
find_program(GR_GZIP gzip REQUIRED)
set(GR_MAN_PAGES ${GR_PACKAGE_DIR}/graphitorium-cli.1.gz)
if(GR_BUILD_GUI)
    list(APPEND GR_MAN_PAGES ${GR_PACKAGE_DIR}/graphitorium.1.gz)
endif()
foreach(page graphitorium-cli.1 graphitorium.1)
    add_custom_command(OUTPUT ${GR_PACKAGE_DIR}/${page}.gz
                       COMMAND ${GR_GZIP} -9nc ${page} > ${page}.gz
                       DEPENDS ${GR_PACKAGE_DIR}/${page}
                       WORKING_DIRECTORY ${GR_PACKAGE_DIR} VERBATIM)
endforeach()
add_custom_command(OUTPUT ${GR_PACKAGE_DIR}/changelog.gz
                   COMMAND ${GR_GZIP} -9nc ${GR_DESKTOP_DIR}/changelog > changelog.gz
                   DEPENDS ${GR_DESKTOP_DIR}/changelog
                   WORKING_DIRECTORY ${GR_PACKAGE_DIR} VERBATIM)
add_custom_target(package_files ALL DEPENDS ${GR_MAN_PAGES} ${GR_MADE_MANUALS} ${GR_PACKAGE_DIR}/changelog.gz)
install(FILES ${GR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${GR_PACKAGE_DIR}/graphitorium-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME graphitorium-cli)
install(FILES ${GR_PACKAGE_DIR}/_graphitorium-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${GR_PACKAGE_DIR}/graphitorium-cli.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${GR_DESKTOP_DIR}/copyright ${GR_PACKAGE_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/SCALING.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/graphitorium)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME graphitorium)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Graphitorium authors")
set(CPACK_PACKAGE_CONTACT "The Graphitorium authors <authors@graphitorium.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn photos into pencil sketches, ink drawings and paintings")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://graphitorium.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text on drawings starts in Tahoma (fonts-wine), falling back to DejaVu Sans; Qt's own dialogs and
# buttons follow the French interface with Qt's translations. The program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-dejavu-core, qt6-translations-l10n")
# CPack puts the summary above this as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Graphitorium turns a photograph (JPEG, PNG, TIFF, WebP, BMP, HEIC, AVIF or
JPEG XL) into a pencil sketch, a pen-and-ink drawing or one of three kinds of
painting, with a live preview, and finishes it with soft edges, a paper
texture, a frame and a line of text. Drawings are saved as JPEG, PNG, TIFF,
WebP or BMP, copied, printed or set as the wallpaper; graphitorium-cli does
the same from the command line. The interface is in English and French.")
include(CPack)
