# The Debian package of the program, built by CPack from the install rules (make deb): everything
# under /usr, the program stripped, its dependencies on shared libraries found by dpkg-shlibdeps.

# Debian requires an address. The project has none yet, so the default is one of the reserved
# domain .invalid, which no mail reaches and nobody may mistake for real; a build for publishing
# sets its own (-DPEVROLD_MAINTAINER="Name <address>").
set(PEVROLD_MAINTAINER "Pevrold developers <no-address@pevrold.invalid>"
    CACHE STRING "The maintainer named in the Debian package and its changelog, as Name <address>")
# A build folder configured before keeps the invented address of old in its cache.
if(PEVROLD_MAINTAINER STREQUAL "Pevrold developers <pevrold@users.noreply.github.com>")
    set_property(CACHE PEVROLD_MAINTAINER PROPERTY VALUE
                 "Pevrold developers <no-address@pevrold.invalid>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pevrold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pevrold developers")
set(CPACK_PACKAGE_CONTACT ${PEVROLD_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop calculator of statistical significance")
# No Homepage field while the project has none (PEVROLD_HOMEPAGE_URL, CMakeLists.txt).
set(CPACK_PACKAGE_HOMEPAGE_URL "${PEVROLD_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PEVROLD_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description, which follows the summary above in the package's Description field.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pevrold shows the probability of a Type I error (the p-value) of a test
statistic as it is typed, with eight decimals, for the Normal (Z),
Student's t, chi-square and Fisher's F distributions, one- or two-tailed,
with degrees of freedom from 1 to 999.")
# The libraries the program and its modules link come from dpkg-shlibdeps. Those the program loads
# when first needed (fontconfig, the keyboard's xkbcommon and XKB, X's shared memory) no link
# names, nor the font it draws in; cursor themes and compose tables only improve what works
# without them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, libfontconfig1, libxkbcommon0, libxkbcommon-x11-0, libxcb-xkb1, libxcb-shm0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcb-cursor0, libx11-data")

include(CPack)
