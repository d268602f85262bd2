# The Debian package (scripts/package): what `cmake --install` puts under /usr, with the
# libraries it links declared as dependencies by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vermaline)
set(CPACK_PACKAGE_VENDOR "Vermaline")
set(CPACK_PACKAGE_CONTACT "Vermaline developers <dev@vermaline.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image converter (window and command line)")
set(CPACK_PACKAGE_DESCRIPTION
    "Vermaline converts a batch of images in one go: BMP, JPEG, WMF, EMF, GIF, TIFF, Targa or PNG
output, at the same size, a percentage or a fixed size, in a chosen colour depth. It reads some
twenty formats (TIFF with its fax and JPEG variants, PNG, GIF, PCX, Photoshop, Paint Shop Pro,
SGI, Photo-CD, portable pixmaps, Targa...). The window is vermaline; vermaline-convert runs the
same conversion from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # vermaline_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin comes with Qt's GUI library; a Wayland session needs Qt's own plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-wayland")
include(CPack)
