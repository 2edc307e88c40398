# The Debian package, made from the build folder with `cpack -G DEB`:
# tavolix_<version>_<arch>.deb, installed under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavolix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${TAVOLIX_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The Tavolix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale for one restaurant counter")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVOLIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tavolix.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links, as dpkg-shlibdeps finds them...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ...and what it loads or reads without linking it: Qt's SQLite driver, the fonts of its
# screens (Noto Sans, DejaVu Sans, Symbola) and the DejaVu fonts its receipts embed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-core, fonts-dejavu-core, fonts-symbola")
# Opens the receipts in the desktop's PDF viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The long description; CPack indents it under the summary above.
set(CPACK_PACKAGE_DESCRIPTION "Tavolix is a desktop point-of-sale program for one restaurant or food
outlet. The operator picks dishes from picture tiles into a cart, checks
out over cash, UPI or card and gets a till-roll PDF receipt; a kitchen
display moves the orders on until they are ready; the back office keeps
the menu, stock, customers, sales reports and shop settings.

Everything lives in one local SQLite file; no server or network is needed.")

include(CPack)
