# CPack settings of the Debian package: `cpack -G DEB` in the build folder writes
# sendaro_<version>_<arch>.deb from the install rules of the whole project.
set(CPACK_PACKAGE_NAME sendaro)
set(CPACK_PACKAGE_VENDOR "The Sendaro developers")
set(CPACK_PACKAGE_CONTACT "${SENDARO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert ESRI shapefiles into KML 2.2 documents")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sendaro)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SENDARO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# The long description; CPack puts the summary before it and indents it as the control file
# needs (an empty line becomes " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sendaro turns ESRI shapefiles (.shp with .shx) of points, lines or polygons
into KML 2.2 documents for globe viewers: by default one placemark with one
line string for every part of every shape, with the coordinates exactly as the
shapefile stores them.

The package holds the Sendaro dialog and the sendaro-convert command, which
converts one file or many from a shell on all cores, and with --full writes
each record's own geometry, its name and attributes (the table's code page
decoded to UTF-8) in WGS 84 longitude and latitude, transformed with PROJ;
an output named .kmz is written as a KMZ archive.")

include(CPack)
