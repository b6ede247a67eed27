# What `cmake --install` puts where (GNU layout), and the Debian package CPack makes of it.
include(GNUInstallDirs)

set(BS_INSTALL_ASSETS_DIR ${CMAKE_INSTALL_DATADIR}/battlesim/assets)
# The installed game finds its data relative to its own binary, wherever the tree was unpacked.
file(RELATIVE_PATH BS_ASSETS_FROM_BINARY ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${BS_INSTALL_ASSETS_DIR})
target_compile_definitions(bs_assets PRIVATE BS_ASSETS_FROM_BINARY="${BS_ASSETS_FROM_BINARY}")

install(TARGETS battlesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${BS_INSTALL_ASSETS_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/battlesim.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/battlesim.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME battlesim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D battle-simulation game: buy and place troops, watch the battle")
set(CPACK_PACKAGE_DESCRIPTION
    "Each level gives the player coins and a placement area facing an enemy army; the player \
buys and places troops, starts the battle, and every unit then fights by itself until one side \
is gone.")
set(CPACK_PACKAGE_CONTACT "Battle Sim developers <battlesim@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the binary links come from dpkg-shlibdeps; the GL and EGL libraries (loaded by
# libepoxy at run time) and the UI's font are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
